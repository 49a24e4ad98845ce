# A host's save and reload of every kind: the plug-in's effect, linked in.
qvx_test(CvxRoundTrip_test SOURCES roundtrip_test.cpp LIBS qvx_vstwrapper TIMEOUT 600)
