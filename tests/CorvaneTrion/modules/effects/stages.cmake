# Effect stages checked against their filter formulas.
qvx_test(stereo_delay_stages_test SOURCES stereo_delay_stages_test.cpp LIBS qvx_product)
qvx_test(reverb_2_stages_test SOURCES reverb_2_stages_test.cpp LIBS qvx_product)
