# Per-sample kernels of the DSP foundations: generic filter steps and table lookup.
qvx_bench(dsp_kernels_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/dsp_kernels_bench.cpp LIBS qvx_dsp)
