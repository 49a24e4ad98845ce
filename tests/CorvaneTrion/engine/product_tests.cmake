# Tests of the product engine: automation, MIDI, start-up and CPU figures,
# the session log switch, teardown.
qvx_test(CvxAutomation_test SOURCES automation_test.cpp LIBS qvx_product)
qvx_test(CvxMidi_test SOURCES midi_test.cpp LIBS qvx_product)
qvx_test(CvxStartup_test SOURCES startup_test.cpp LIBS qvx_product)
qvx_test(CvxSetupLogging_test SOURCES setup_logging_test.cpp LIBS qvx_product)
qvx_test(CvxTeardown_test SOURCES teardown_test.cpp LIBS qvx_product)
qvx_test(CvxRealtime_test SOURCES realtime_test.cpp LIBS qvx_product)
# MIDI and host automation on the audio thread over every kind and id, with the
# allocator and the file opens of the whole process counted: its own executable.
qvx_test(CvxMidiAudioThread_test SOURCES midiAudioThread_test.cpp LIBS qvx_product TIMEOUT 600)
set_target_properties(CvxMidiAudioThread_test PROPERTIES ENABLE_EXPORTS ON)
target_compile_definitions(CvxMidiAudioThread_test PRIVATE QVX_TEST_INSTALL_DIR="${QVX_INSTALL_DIR}")
# The session log's rows of a module switched from the audio thread: one
# session log per process.
qvx_test(CvxSkipRowsLog_test SOURCES skipRowsLog_test.cpp LIBS qvx_product)
