qvx_bench(tube_bench SOURCES tube_bench.cpp LIBS qvx_dsp)
