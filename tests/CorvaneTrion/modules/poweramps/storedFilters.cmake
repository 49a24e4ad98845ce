# The power stages' stored filters, each against its record's design.
qvx_test(power_storedFilters_test SOURCES power_storedFilters_test.cpp LIBS qvx_product)
