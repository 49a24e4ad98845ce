# Program chunks, bank files and exported programs under damaged input. The
# replay test builds with any compiler; the libFuzzer targets only with clang
# (see run_fuzz_programs.sh).
qvx_test(programs_fuzz_replay LABEL unit
  SOURCES programs_fuzz.cpp programs_fuzz_replay_test.cpp LIBS qvx_host)
target_compile_definitions(programs_fuzz_replay PRIVATE QVX_FUZZ_SEED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/seeds")

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  foreach(target programChunk bankFile programFile)
    add_executable(${target}_fuzz ${target}_fuzz.cpp programs_fuzz.cpp)
    qvx_target_defaults(${target}_fuzz)
    target_compile_options(${target}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${target}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${target}_fuzz PRIVATE qvx_host)
  endforeach()
endif()
