# The long-tailed-pair power amps' feedback loops and presence networks.
qvx_test(power_ltpLoops_test SOURCES power_ltpLoops_test.cpp LIBS qvx_product)
# The Tolvik power sections' shaping sections and the Hexan's presence network.
qvx_test(power_tolvikStages_test SOURCES power_tolvikStages_test.cpp LIBS qvx_product)
# The input knobs of the long-tailed-pair power amps, heard in their output.
qvx_test(power_ltpDrive_test SOURCES power_ltpDrive_test.cpp LIBS qvx_product)
