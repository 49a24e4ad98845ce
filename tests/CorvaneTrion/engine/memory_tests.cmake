# What modules take from the heap, the program budget and a prepare that
# cannot get its memory.
qvx_test(CvxModuleMemory_test SOURCES CvxModuleMemory_test.cpp LIBS qvx_product)
qvx_test(CvxModuleRecordMemory_test SOURCES CvxModuleRecordMemory_test.cpp LIBS qvx_product)
qvx_test(CvxNoMemory_test SOURCES CvxNoMemory_test.cpp LIBS qvx_product)
qvx_test(CvxUnprepareMemory_test SOURCES CvxUnprepareMemory_test.cpp LIBS qvx_product)
qvx_test(CvxRackSwapMemory_test SOURCES CvxRackSwapMemory_test.cpp LIBS qvx_product)
