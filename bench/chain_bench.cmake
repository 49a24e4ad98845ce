# chain_bench: named module chains through the 32-bit or the 64-bit engine,
# timed on a generated guitar-like signal or rendering a WAVE file. A program
# of its own (not a Google Benchmark); it links no GUI library. --help lists
# its options and the kinds it can create.
add_executable(chain_bench
  ${CMAKE_CURRENT_LIST_DIR}/chain_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chain_bench_kinds.cpp)
qvx_target_defaults(chain_bench)
target_link_libraries(chain_bench PRIVATE qvx_product qvx_mmfile)

if(QVX_BUILD_TESTS)
  # Both engines, an empty and a splitter chain; rendered files read back by sox.
  add_test(NAME chain_bench_runs_and_renders
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/chain_bench_check.sh $<TARGET_FILE:chain_bench>)
  set_tests_properties(chain_bench_runs_and_renders PROPERTIES LABELS unit TIMEOUT 120)
  # --help, --set and --program in both engines; their refusals; files sox
  # reads without a warning.
  add_test(NAME chain_bench_options
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/chain_bench_options_check.sh $<TARGET_FILE:chain_bench>)
  set_tests_properties(chain_bench_options PROPERTIES LABELS unit TIMEOUT 120)
endif()
