# More modulation stages checked against their filter formulas.
qvx_test(chorus_stages_test SOURCES chorus_stages_test.cpp LIBS qvx_product)
qvx_test(flanger_stages_test SOURCES flanger_stages_test.cpp LIBS qvx_product)
qvx_test(fx_03_stages_test SOURCES fx_03_stages_test.cpp LIBS qvx_product)
qvx_test(fx_tremolo_stages_test SOURCES fx_tremolo_stages_test.cpp LIBS qvx_product)
