# Dynamics stages checked against models and formulas worked out in the tests.
qvx_test(fx_auto_swell_stages_test SOURCES fx_auto_swell_stages_test.cpp LIBS qvx_product)
qvx_test(fx_noisegate_stages_test SOURCES fx_noisegate_stages_test.cpp LIBS qvx_product)
qvx_test(compressor_tube_stages_test SOURCES compressor_tube_stages_test.cpp LIBS qvx_product)
qvx_test(compressor2_stages_test SOURCES compressor2_stages_test.cpp LIBS qvx_product)
