# Tests of programs and banks: the bank manager and its files, the program
# chunk, and the engine's program and bank operations.
qvx_test(qvxProgramChunk_test SOURCES qvxProgramChunk_test.cpp LIBS qvx_host)
qvx_test(qvxcGenericNative_programs_test SOURCES qvxcGenericNative_programs_test.cpp LIBS qvx_host)
qvx_test(programs_log_test SOURCES programs_log_test.cpp LIBS qvx_host)
