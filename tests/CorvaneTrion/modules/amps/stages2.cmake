# The remaining complete amplifiers measured stage by stage against their
# filter formulas.
qvx_test(amp_06_stages_test SOURCES amp_06_stages_test.cpp LIBS qvx_product)
qvx_test(amp_07_fixedFilters_test SOURCES amp_07_fixedFilters_test.cpp LIBS qvx_product)
qvx_test(amp_08_fixedFilters_test SOURCES amp_08_fixedFilters_test.cpp LIBS qvx_product)
qvx_test(amp_09_fixedFilters_test SOURCES amp_09_fixedFilters_test.cpp LIBS qvx_product)
qvx_test(amp_10_fixedFilters_test SOURCES amp_10_fixedFilters_test.cpp LIBS qvx_product)
qvx_test(amp_tolvikFernhold_fixedFilters_test SOURCES amp_tolvikFernhold_fixedFilters_test.cpp LIBS qvx_product)
