# Speaker-model files, ".aeg" skin images and module parameter files under
# damaged input. The replay test builds with any compiler; the libFuzzer
# targets only with clang (see run_fuzz_readers.sh).
qvx_test(readers_fuzz_replay LABEL unit
  SOURCES readers_fuzz.cpp readers_fuzz_replay_test.cpp LIBS qvx_product qvx_gui)
target_compile_definitions(readers_fuzz_replay PRIVATE QVX_FUZZ_SEED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/seeds")

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  foreach(target speakerModel aegImage moduleParams)
    add_executable(readers_fuzz_${target} readers_fuzz_${target}.cpp readers_fuzz.cpp)
    qvx_target_defaults(readers_fuzz_${target})
    target_compile_options(readers_fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(readers_fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(readers_fuzz_${target} PRIVATE qvx_product qvx_gui)
  endforeach()
endif()
