# The 64-bit engine's resampler on its own, stereo blocks of 256 frames.
qvx_bench(oversampler_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/oversampler_bench.cpp LIBS qvx_modeling)
