# Every kind's ids against the stock catalogue.
qvx_test(CvxStockIds_test SOURCES stockIds_test.cpp LIBS qvx_product)
