# XRC skin files under damaged input. Loading a skin makes windows, so the
# replay test runs under Xvfb like every window test; the libFuzzer target
# builds only with clang and runs under Xvfb too (see run_fuzz_xrc.sh).
# The damaged variants of a skin of many panels are cut to its first panel.
# The skins are a case each, and a skin's damaged variants take up to half a
# minute: the replay runs as shards side by side.
qvx_test(xrc_fuzz_replay LABEL gui TIMEOUT 600 SHARDS 4
  SOURCES xrc_fuzz.cpp xrc_fuzz_replay_test.cpp LIBS qvx_gui)
target_compile_definitions(xrc_fuzz_replay PRIVATE QVX_FUZZ_INSTALL_DIR="${QVX_INSTALL_DIR}")
target_compile_definitions(xrc_fuzz_replay PRIVATE QVX_FUZZ_SEED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/seeds")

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
