qvx_bench(tube_page_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/tube_page_bench.cpp LIBS qvx_tweak qvx_product qvx_gui qvx_host)
