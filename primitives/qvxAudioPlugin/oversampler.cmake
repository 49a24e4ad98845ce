# The 64-bit engine's four-times resampler.
qvx_sources(core qvxcOversampler.cpp)
