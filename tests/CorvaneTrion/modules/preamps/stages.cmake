# The generic preamps' tone stacks, pots and channels, each against its design.
qvx_test(genericPreampStages_test SOURCES genericPreampStages_test.cpp LIBS qvx_product)
