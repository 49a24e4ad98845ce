# The generic preamps pre_01 .. pre_08: what all eight share, then one file
# per kind (its record, its laws, its circuit).
qvx_test(genericPreamps_test SOURCES genericPreamps_test.cpp LIBS qvx_product)
qvx_test(genericPreampKinds_test SOURCES genericPreampKinds_test.cpp LIBS qvx_product)
if(QVX_BUILD_BENCH)
  add_test(NAME genericPreamps_render
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/genericPreamps_render.sh $<TARGET_FILE:chain_bench>)
  set_tests_properties(genericPreamps_render PROPERTIES LABELS unit TIMEOUT 300)
endif()
qvx_test(preampTriodeStages_test SOURCES preampTriodeStages_test.cpp LIBS qvx_product)
qvx_test(pre_02_driveSignature_test SOURCES pre_02_driveSignature_test.cpp LIBS qvx_product)
