# The Tolvik amplifiers' shared state records.
qvx_test(tolvikPresets_test SOURCES tolvikPresets_test.cpp LIBS qvx_preamps)
