# Banks as the chain header lists and loads them, under damaged input.
# Loading the skin makes windows, so the replay test runs under Xvfb like
# every window test; the libFuzzer target builds only with clang and runs
# under xvfb-run.
set(qvx_header_fuzz_definitions
  QVX_FUZZ_INSTALL_DIR="${QVX_INSTALL_DIR}" QVX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
qvx_test(header_fuzz_replay LABEL gui TIMEOUT 600
  SOURCES header_fuzz.cpp header_fuzz_replay_test.cpp LIBS qvx_rackgui qvx_product qvx_gui qvx_host)
target_compile_definitions(header_fuzz_replay PRIVATE ${qvx_header_fuzz_definitions}
  QVX_FUZZ_SEED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/seeds")
add_dependencies(header_fuzz_replay qvx_skins)

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(chainHeaderBank_fuzz chainHeaderBank_fuzz.cpp header_fuzz.cpp)
  qvx_target_defaults(chainHeaderBank_fuzz)
  target_compile_options(chainHeaderBank_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(chainHeaderBank_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(chainHeaderBank_fuzz PRIVATE qvx_rackgui qvx_product qvx_gui qvx_host)
  target_compile_definitions(chainHeaderBank_fuzz PRIVATE ${qvx_header_fuzz_definitions})
  add_dependencies(chainHeaderBank_fuzz qvx_skins)
endif()
