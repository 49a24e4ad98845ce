# amp_01's paths, each checked as the product of its filters.
qvx_test(amp_01_stages_test SOURCES amp_01_stages_test.cpp LIBS qvx_product)
