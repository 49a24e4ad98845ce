# Tests of the engine core: module base, half-band pair, splitter family,
# generic engine and format wrapper.
qvx_test(qvxcModuleCore_test SOURCES qvxcModuleCore_test.cpp LIBS qvx_core)
qvx_test(qvxcHalfbandPair_test SOURCES qvxcHalfbandPair_test.cpp LIBS qvx_core)
qvx_test(utl_splitter_test SOURCES utl_splitter_test.cpp LIBS qvx_core)
qvx_test(qvxcGenericNative_test SOURCES qvxcGenericNative_test.cpp LIBS qvx_core)
qvx_test(qvxFormatWrapper_test SOURCES qvxFormatWrapper_test.cpp LIBS qvx_core)
