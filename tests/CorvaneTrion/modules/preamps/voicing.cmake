# The generic preamps' stored voicing filters, against their designs.
qvx_test(genericPreampVoicing_test SOURCES genericPreampVoicing_test.cpp LIBS qvx_product)
