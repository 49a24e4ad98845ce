# The amplifiers' default cabinets, loaded in both engines from the build's
# installation folder as the rack loads them, and stored programs with the
# older impulse names.
qvx_test(defaultCabinets_test SOURCES defaultCabinets_test.cpp LIBS qvx_product)
target_compile_definitions(defaultCabinets_test PRIVATE QVX_INSTALL_DIR="${QVX_INSTALL_DIR}")
