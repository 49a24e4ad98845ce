# The Tolvik complete amplifiers: records, derived values and boards per kind;
# audio behaviour of every kind in both engines; chain_bench rendering each
# kind to a file sox reads.
qvx_test(amp_tolvikHexan_test SOURCES amp_tolvikHexan_test.cpp LIBS qvx_product)
qvx_test(amp_tolvikJorx_test SOURCES amp_tolvikJorx_test.cpp LIBS qvx_product)
qvx_test(amp_tolvikRostan_test SOURCES amp_tolvikRostan_test.cpp LIBS qvx_product)
qvx_test(amp_tolvikFernhold_test SOURCES amp_tolvikFernhold_test.cpp LIBS qvx_product)
qvx_test(amp_tolvikHexanplus_test SOURCES amp_tolvikHexanplus_test.cpp LIBS qvx_product)
qvx_test(amp_tolvikTierce_test SOURCES amp_tolvikTierce_test.cpp LIBS qvx_product)
qvx_test(tolvikAmpAudio_test SOURCES tolvikAmpAudio_test.cpp LIBS qvx_product)
if(QVX_BUILD_BENCH)
  add_test(NAME tolvik_amp_chain_bench_renders
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tolvik_amp_chain_bench_check.sh $<TARGET_FILE:chain_bench>)
  set_tests_properties(tolvik_amp_chain_bench_renders PROPERTIES LABELS unit TIMEOUT 120)
endif()
# NaN and infinity injected into every kind on tube stages or a feedback loop.
qvx_test(nonFinite_test SOURCES nonFinite_test.cpp LIBS qvx_product)
# Every kind through its baseline sample loop and its AVX2/FMA build.
qvx_test(sampleLoopBuilds_test SOURCES sampleLoopBuilds_test.cpp LIBS qvx_product)
