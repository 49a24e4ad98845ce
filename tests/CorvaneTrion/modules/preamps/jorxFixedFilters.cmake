# The Jorx's fixed filters, each channel checked as the product of its sections.
qvx_test(pre_tolvikJorx_fixedFilters_test SOURCES pre_tolvikJorx_fixedFilters_test.cpp LIBS qvx_product)
