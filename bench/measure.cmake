qvx_bench(measure_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/measure_bench.cpp LIBS qvx_tweak qvx_product qvx_gui qvx_host)
