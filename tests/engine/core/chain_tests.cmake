# Tests of the rack: test module kinds, chain edits, splitter groups, the
# parameter map, module creation from the registry, engine parameters, rate.
qvx_test(qvxTestModules_test SOURCES qvxTestModules_test.cpp LIBS qvx_host)
qvx_test(qvxChain_test SOURCES qvxChain_test.cpp LIBS qvx_host)
qvx_test(qvxEngineOps_test SOURCES qvxEngineOps_test.cpp LIBS qvx_host)
qvx_test(qvxRateChange_test SOURCES qvxRateChange_test.cpp LIBS qvx_host)
qvx_test(qvxBlockLock_test SOURCES qvxBlockLock_test.cpp LIBS qvx_host)
qvx_test(qvxOffLockCall_test SOURCES qvxOffLockCall_test.cpp LIBS qvx_host)
qvx_test(qvxEngineLockTakers_test SOURCES qvxEngineLockTakers_test.cpp LIBS qvx_host)
qvx_test(qvxSideBySide_test SOURCES qvxSideBySide_test.cpp LIBS qvx_host)
