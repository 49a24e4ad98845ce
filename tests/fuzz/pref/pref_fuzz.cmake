# The preference file reader under damaged input. The replay test builds with
# any compiler; the libFuzzer target only with clang (see run_fuzz_pref.sh).
qvx_test(qvxPref_fuzz_replay LABEL unit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pref_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/pref_fuzz_replay_test.cpp LIBS qvx_pref)
target_compile_definitions(qvxPref_fuzz_replay PRIVATE QVX_FUZZ_SEED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/seeds")

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(qvxPref_fuzz ${CMAKE_CURRENT_LIST_DIR}/pref_fuzz.cpp)
  qvx_target_defaults(qvxPref_fuzz)
  target_compile_options(qvxPref_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(qvxPref_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(qvxPref_fuzz PRIVATE qvx_pref)
endif()
