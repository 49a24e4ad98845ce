# XRC skin files under damaged input. Loading a skin makes windows, so the
# replay test runs under Xvfb like every window test; the libFuzzer target
# builds only with clang and runs under Xvfb too (see run_fuzz_xrc.sh).
# The damaged variants of a skin of many panels are cut to its first panel.
qvx_test(xrc_fuzz_replay LABEL gui TIMEOUT 600
  SOURCES xrc_fuzz.cpp xrc_fuzz_replay_test.cpp LIBS qvx_gui)
target_compile_definitions(xrc_fuzz_replay PRIVATE QVX_FUZZ_INSTALL_DIR="${QVX_INSTALL_DIR}")
target_compile_definitions(xrc_fuzz_replay PRIVATE QVX_FUZZ_SEED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/seeds")
# The skins are a case each, and a skin's damaged variants take up to half a
# minute: the replay runs as shards side by side, xrc_fuzz_replay the first,
# xrc_fuzz_replay_<k> the others, each under an X server of its own.
set(qvx_xrc_shards 4)
set(qvx_xrc_env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp" "GTEST_TOTAL_SHARDS=${qvx_xrc_shards}")
set_tests_properties(xrc_fuzz_replay PROPERTIES ENVIRONMENT "${qvx_xrc_env};GTEST_SHARD_INDEX=0")
math(EXPR qvx_xrc_last "${qvx_xrc_shards} - 1")
foreach(k RANGE 1 ${qvx_xrc_last})
  add_test(NAME xrc_fuzz_replay_${k} COMMAND ${PROJECT_SOURCE_DIR}/tests/with_xvfb $<TARGET_FILE:xrc_fuzz_replay>)
  set_tests_properties(xrc_fuzz_replay_${k} PROPERTIES LABELS gui TIMEOUT 600
    ENVIRONMENT "${qvx_xrc_env};GTEST_SHARD_INDEX=${k}")
endforeach()

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(xrcSkin_fuzz xrcSkin_fuzz.cpp xrc_fuzz.cpp)
  qvx_target_defaults(xrcSkin_fuzz)
  target_compile_options(xrcSkin_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(xrcSkin_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(xrcSkin_fuzz PRIVATE qvx_gui)
  target_compile_definitions(xrcSkin_fuzz PRIVATE
    QVX_FUZZ_INSTALL_DIR="${QVX_INSTALL_DIR}" QVX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(xrcSkin_fuzz qvx_data)
endif()
