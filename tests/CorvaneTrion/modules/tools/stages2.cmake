# More tool stages checked against their formulas.
qvx_test(utl_tonestack_stages_test SOURCES utl_tonestack_stages_test.cpp LIBS qvx_product)
