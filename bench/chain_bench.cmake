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
  math(EXPR script_timeout "120 * ${QVX_SANITIZER_SLOWDOWN}")
  math(EXPR agreement_timeout "300 * ${QVX_SANITIZER_SLOWDOWN}")
  # Both engines, an empty and a splitter chain; rendered files read back by sox.
  add_test(NAME chain_bench_runs_and_renders
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/chain_bench_check.sh $<TARGET_FILE:chain_bench>)
  set_tests_properties(chain_bench_runs_and_renders PROPERTIES LABELS unit TIMEOUT ${script_timeout})
  # --help, --set and --program in both engines; their refusals; files sox
  # reads without a warning.
  add_test(NAME chain_bench_options
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/chain_bench_options_check.sh $<TARGET_FILE:chain_bench>)
  set_tests_properties(chain_bench_options PROPERTIES LABELS unit TIMEOUT ${script_timeout})
  # The 32-bit engine at the 64-bit engine's inner rate gives the 64-bit
  # engine's small-signal response: the engines themselves add nothing, so
  # what parts them at the host's rate is each circuit's dependence on the
  # rate. One kind of every family that differs at the host's rate.
  add_test(NAME engines_agree_at_one_rate
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/engine_agreement.sh --same-rate $<TARGET_FILE:chain_bench>
      ${CMAKE_CURRENT_BINARY_DIR}/engines_agree_at_one_rate
      pre_01 pre_tolvikJorx power_03 amp_08 amp_tolvikTierce speaker_01 wah ped_qvs01 fx_noisegate flanger
      compressor_tube)
  set_tests_properties(engines_agree_at_one_rate PROPERTIES LABELS unit TIMEOUT ${agreement_timeout})
endif()
