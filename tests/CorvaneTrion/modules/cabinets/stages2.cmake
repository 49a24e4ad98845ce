# More cabinet stages checked against their formulas.
qvx_test(convolver_stress_stages_test SOURCES convolver_stress_stages_test.cpp LIBS qvx_product)
