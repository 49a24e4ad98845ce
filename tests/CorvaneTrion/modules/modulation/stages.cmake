# Modulation stages checked against their filter formulas.
qvx_test(fx_octapus_stages_test SOURCES fx_octapus_stages_test.cpp LIBS qvx_product)
