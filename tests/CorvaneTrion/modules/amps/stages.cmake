# Generic amplifiers measured stage by stage against their filter formulas.
qvx_test(amp_01_stages_test SOURCES amp_01_stages_test.cpp LIBS qvx_product)
qvx_test(amp_04_stages_test SOURCES amp_04_stages_test.cpp LIBS qvx_product)
qvx_test(amp_05_stages_test SOURCES amp_05_stages_test.cpp LIBS qvx_product)
qvx_test(amp_07_stages_test SOURCES amp_07_stages_test.cpp LIBS qvx_product)
