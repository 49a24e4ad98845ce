# Tests of the engine core: module base, splitter family, generic engine.
qvx_test(qvxcModuleCore_test SOURCES qvxcModuleCore_test.cpp LIBS qvx_host)
qvx_test(utl_splitter_test SOURCES utl_splitter_test.cpp LIBS qvx_host)
qvx_test(qvxcGenericNative_test SOURCES qvxcGenericNative_test.cpp LIBS qvx_host)
qvx_test(qvxFrameHooks_test SOURCES qvxFrameHooks_test.cpp LIBS qvx_host)
