# How a value from the host is taken.
qvx_test(qvxAutomation_test SOURCES qvxAutomation_test.cpp LIBS qvx_engine)
