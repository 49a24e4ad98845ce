# Tests of the audio road: host block entry, block processing, the 64-bit
# engine's resampler.
qvx_test(qvxcOversampler_test SOURCES qvxcOversampler_test.cpp LIBS qvx_host)
qvx_test(qvxcAudioRoad_test SOURCES qvxcAudioRoad_test.cpp LIBS qvx_host)
qvx_test(qvxcBlockPasses_test SOURCES qvxcBlockPasses_test.cpp LIBS qvx_host)
qvx_test(qvxAliasing_test SOURCES qvxAliasing_test.cpp LIBS qvx_host qvx_modeling)
qvx_test(qvxSkipFade_test SOURCES qvxSkipFade_test.cpp LIBS qvx_host)
qvx_test(qvxProgramChangeFade_test SOURCES qvxProgramChangeFade_test.cpp LIBS qvx_host)
