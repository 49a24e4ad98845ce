# The power stages' stored and fixed filters, each against its design.
qvx_test(power_storedFilters_test SOURCES power_storedFilters_test.cpp LIBS qvx_product)
qvx_test(power_tolvikFernhold_fixedFilters_test SOURCES power_tolvikFernhold_fixedFilters_test.cpp LIBS qvx_product)
