# Stage-by-stage checks of the stomp boxes against their filter formulas.
qvx_test(stomp_stages_test SOURCES stomp_stages_test.cpp LIBS qvx_product)
