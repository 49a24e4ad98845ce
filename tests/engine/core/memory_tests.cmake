# The memory a rack may take: the budget, and a prepare that cannot get
# its memory.
qvx_test(qvxProgramMemory_test SOURCES qvxProgramMemory_test.cpp LIBS qvx_host)
