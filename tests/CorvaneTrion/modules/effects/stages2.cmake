# More effect stages checked against their filter formulas.
qvx_test(fx_02_stages_test SOURCES fx_02_stages_test.cpp LIBS qvx_product)
qvx_test(equaliser_first_order_stages_test SOURCES equaliser_first_order_stages_test.cpp LIBS qvx_product)
qvx_test(fx_gr8_stages_test SOURCES fx_gr8_stages_test.cpp LIBS qvx_product)
qvx_test(fx_volume_stages_test SOURCES fx_volume_stages_test.cpp LIBS qvx_product)
qvx_test(stereo_delay_level_stages_test SOURCES stereo_delay_level_stages_test.cpp LIBS qvx_product)
