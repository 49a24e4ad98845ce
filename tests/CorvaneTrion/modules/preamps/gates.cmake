# The diode gates of the Tolvik lead channels, against their circuit values.
qvx_test(tolvikNoiseGates_test SOURCES tolvikNoiseGates_test.cpp LIBS qvx_product)
