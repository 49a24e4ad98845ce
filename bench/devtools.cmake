qvx_bench(devtools_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/devtools_bench.cpp LIBS qvx_devtools)
