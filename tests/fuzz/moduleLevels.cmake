# A test-support program, not a test: names the first module of each kept
# whole-rack or preset input whose output is absurd (see its header).
add_executable(moduleLevels_diagnostic moduleLevels_diagnostic.cpp)
qvx_target_defaults(moduleLevels_diagnostic)
target_link_libraries(moduleLevels_diagnostic PRIVATE qvx_product)
target_compile_definitions(moduleLevels_diagnostic PRIVATE QVX_FUZZ_SEED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/seeds")
