# Tool stages checked against their filter formulas.
qvx_test(utl_tube_stages_test SOURCES utl_tube_stages_test.cpp LIBS qvx_product)
