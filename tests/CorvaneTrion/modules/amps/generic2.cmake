# The second group of generic-series complete amplifiers: records, derived
# values and boards per kind; audio behaviour in both engines with the first group's (genericAmpAudio_test); chain_bench
# rendering each kind to a file sox reads.
qvx_test(amp_06_test SOURCES amp_06_test.cpp LIBS qvx_product)
qvx_test(amp_07_test SOURCES amp_07_test.cpp LIBS qvx_product)
qvx_test(amp_08_test SOURCES amp_08_test.cpp LIBS qvx_product)
qvx_test(amp_09_test SOURCES amp_09_test.cpp LIBS qvx_product)
if(QVX_BUILD_BENCH)
  add_test(NAME generic2_amp_chain_bench_renders
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/support/chain_bench_renders.sh $<TARGET_FILE:chain_bench> 4 amp_06 amp_07 amp_08 amp_09)
  set_tests_properties(generic2_amp_chain_bench_renders PROPERTIES LABELS unit TIMEOUT 120)
endif()
