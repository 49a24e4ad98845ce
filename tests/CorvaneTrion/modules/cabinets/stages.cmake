# Cabinet stages checked against their filter formulas.
qvx_test(convolver_stages_test SOURCES convolver_stages_test.cpp LIBS qvx_product)
