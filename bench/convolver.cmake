qvx_bench(convolver_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/convolver_bench.cpp LIBS qvx_dsp)
