# More effect stages checked against their filter formulas.
qvx_test(fx_02_stages_test SOURCES fx_02_stages_test.cpp LIBS qvx_product)
