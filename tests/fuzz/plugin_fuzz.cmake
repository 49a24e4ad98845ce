# The plug-in library as a host loads it (a copy of CorvaneVst.so, and the
# RTAS shell with a copy as its ".bin") taking chunks under damaged input.
# The replay test builds with any compiler; the libFuzzer targets only with
# clang (see run_fuzz_plugin.sh). The library is loaded, not linked; the
# product is linked for the program seeds.
set(qvx_plugin_fuzz_definitions
  QVX_VST_LIBRARY="$<TARGET_FILE:CorvaneVst>" QVX_RTAS_SHELL="$<TARGET_FILE:CorvaneRtas>"
  QVX_RTAS_BAX="${PROJECT_SOURCE_DIR}/rtas_shell/CorvaneRtas.bax" wxUSE_GUI=0)
set(qvx_plugin_fuzz_sources plugin_fuzz.cpp stored_fuzz.cpp)

qvx_test(plugin_fuzz_replay LABEL unit TIMEOUT 600
  SOURCES ${qvx_plugin_fuzz_sources} plugin_fuzz_replay_test.cpp LIBS qvx_vst2 qvx_rtas qvx_product ${CMAKE_DL_LIBS})
add_dependencies(plugin_fuzz_replay CorvaneVst CorvaneRtas qvx_test_vst_recorder)
target_compile_definitions(plugin_fuzz_replay PRIVATE ${qvx_plugin_fuzz_definitions} ${qvx_stored_fuzz_definitions}
  QVX_FUZZ_SEED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/seeds")

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # In the fuzzing build the libraries' sanitizer and coverage hooks are the
  # loading fuzzer's, which exports them: the libraries link with those
  # left open.
  if(CMAKE_CXX_FLAGS MATCHES "fsanitize=fuzzer")
    foreach(library CorvaneVst CorvaneRtas)
      target_link_options(${library} PRIVATE -Wl,-z,undefs)
    endforeach()
  endif()
  foreach(target pluginChunk rtasChunk)
    add_executable(${target}_fuzz ${target}_fuzz.cpp ${qvx_plugin_fuzz_sources})
    qvx_target_defaults(${target}_fuzz)
    target_compile_options(${target}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${target}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -rdynamic)
    target_link_libraries(${target}_fuzz PRIVATE qvx_vst2 qvx_rtas qvx_product ${CMAKE_DL_LIBS})
    target_compile_definitions(${target}_fuzz PRIVATE ${qvx_plugin_fuzz_definitions} ${qvx_stored_fuzz_definitions})
    add_dependencies(${target}_fuzz CorvaneVst CorvaneRtas qvx_test_vst_recorder)
  endforeach()
endif()
