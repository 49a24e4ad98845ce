# The generic-series complete amplifiers: records, derived values and boards
# per kind; audio behaviour of every kind in both engines; chain_bench
# rendering each kind to a file sox reads.
qvx_test(amp_01_test SOURCES amp_01_test.cpp LIBS qvx_product)
qvx_test(amp_03_test SOURCES amp_03_test.cpp LIBS qvx_product)
qvx_test(amp_03_stages_test SOURCES amp_03_stages_test.cpp LIBS qvx_product)
qvx_test(amp_04_test SOURCES amp_04_test.cpp LIBS qvx_product)
qvx_test(amp_05_test SOURCES amp_05_test.cpp LIBS qvx_product)
qvx_test(amp_10_test SOURCES amp_10_test.cpp LIBS qvx_product)
qvx_test(genericAmpAudio_test SOURCES genericAmpAudio_test.cpp LIBS qvx_product)
if(QVX_BUILD_BENCH)
  add_test(NAME generic_amp_chain_bench_renders
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/generic_amp_chain_bench_check.sh $<TARGET_FILE:chain_bench>)
  set_tests_properties(generic_amp_chain_bench_renders PROPERTIES LABELS unit TIMEOUT 120)
endif()
qvx_test(quietStart_test SOURCES quietStart_test.cpp LIBS qvx_product)
qvx_test(ampTriodeStages_test SOURCES ampTriodeStages_test.cpp LIBS qvx_product)
qvx_test(diodeFeedbackLoops_test SOURCES diodeFeedbackLoops_test.cpp LIBS qvx_product)
qvx_test(ampLargeSignal_test SOURCES ampLargeSignal_test.cpp LIBS qvx_product)
