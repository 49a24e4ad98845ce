qvx_test(tails_test SOURCES tails_test.cpp LIBS qvx_product)
