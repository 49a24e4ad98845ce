# The stages of the stomp boxes the first stage tests left unmeasured, each
# against the formulas of its sections.
qvx_test(ped_qvs04_stages_test SOURCES ped_qvs04_stages_test.cpp LIBS qvx_product)
qvx_test(ped_guvnor_stages_test SOURCES ped_guvnor_stages_test.cpp LIBS qvx_product)
