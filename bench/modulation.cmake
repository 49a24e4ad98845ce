# Per-sample cost of the modulation blocks: reverb channel, vibrato, phaser, tremolo.
qvx_bench(modulation_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/modulation_bench.cpp LIBS qvx_dsp)
