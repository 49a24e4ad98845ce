# Tests of the product engine: automation, MIDI, start-up and CPU figures,
# the session log switch, teardown.
qvx_test(CvxAutomation_test SOURCES automation_test.cpp LIBS qvx_product)
qvx_test(CvxMidi_test SOURCES midi_test.cpp LIBS qvx_product)
qvx_test(CvxStartup_test SOURCES startup_test.cpp LIBS qvx_product)
qvx_test(CvxSetupLogging_test SOURCES setup_logging_test.cpp LIBS qvx_product)
qvx_test(CvxTeardown_test SOURCES teardown_test.cpp LIBS qvx_product)
qvx_test(CvxRealtime_test SOURCES realtime_test.cpp LIBS qvx_product)
