qvx_bench(dynamics_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/dynamics_bench.cpp LIBS qvx_dsp)
