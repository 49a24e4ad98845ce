# Text and ini files, stored paths, module preset blobs, vsthost records with
# their plug-in present and product program chunks under damaged input. The
# replay test builds with any compiler; the libFuzzer targets only with clang
# (see run_fuzz_stored.sh). The recorder plug-in is the one vsthost records
# name.
set(qvx_stored_fuzz_definitions QVX_RECORDER_PLUGIN="$<TARGET_FILE:qvx_test_vst_recorder>")
qvx_test(stored_fuzz_replay LABEL unit
  SOURCES stored_fuzz.cpp stored_fuzz_replay_test.cpp LIBS qvx_product ${CMAKE_DL_LIBS})
target_compile_definitions(stored_fuzz_replay PRIVATE ${qvx_stored_fuzz_definitions}
  QVX_FUZZ_SEED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/seeds")
add_dependencies(stored_fuzz_replay qvx_test_vst_recorder)

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  foreach(target textFile storedPath modulePreset hostedRecord productChunk)
    add_executable(${target}_fuzz ${target}_fuzz.cpp stored_fuzz.cpp)
    qvx_target_defaults(${target}_fuzz)
    target_compile_options(${target}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${target}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${target}_fuzz PRIVATE qvx_product ${CMAKE_DL_LIBS})
    target_compile_definitions(${target}_fuzz PRIVATE ${qvx_stored_fuzz_definitions})
    add_dependencies(${target}_fuzz qvx_test_vst_recorder)
  endforeach()
endif()
