qvx_test(tails_test SOURCES tails_test.cpp LIBS qvx_product)
qvx_test(chainIdle_test SOURCES chainIdle_test.cpp LIBS qvx_product)
