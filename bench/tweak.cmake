qvx_bench(tweak_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tweak_bench.cpp LIBS qvx_tweak qvx_product qvx_gui qvx_host)
