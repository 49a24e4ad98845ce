# Tests of the rack: test module kinds, chain edits, splitter groups, the
# parameter map, module creation from the registry, engine parameters, rate.
qvx_test(qvxTestModules_test SOURCES qvxTestModules_test.cpp LIBS qvx_core)
