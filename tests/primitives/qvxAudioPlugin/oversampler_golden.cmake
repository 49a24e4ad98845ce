# The resampler's arithmetic against a plain rendering of its definition.
qvx_test(qvxcOversampler_golden_test SOURCES qvxcOversampler_golden_test.cpp LIBS qvx_core)
