qvx_bench(vsthost_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/vsthost_bench.cpp LIBS qvx_product)
