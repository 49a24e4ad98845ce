# Text and ini files, stored paths, module preset blobs and product program
# chunks under damaged input. The replay test builds with any compiler; the
# libFuzzer targets only with clang (see run_fuzz_stored.sh).
qvx_test(stored_fuzz_replay LABEL unit
  SOURCES stored_fuzz.cpp stored_fuzz_replay_test.cpp LIBS qvx_product)

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  foreach(target textFile storedPath modulePreset productChunk)
    add_executable(${target}_fuzz ${target}_fuzz.cpp stored_fuzz.cpp)
    qvx_target_defaults(${target}_fuzz)
    target_compile_options(${target}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${target}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${target}_fuzz PRIVATE qvx_product)
  endforeach()
endif()
