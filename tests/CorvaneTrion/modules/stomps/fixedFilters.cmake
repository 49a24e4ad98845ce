# The stomp boxes' fixed filters, checked in each pedal's whole response.
qvx_test(stomp_fixedFilters_test SOURCES stomp_fixedFilters_test.cpp LIBS qvx_product)
