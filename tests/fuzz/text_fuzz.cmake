# The RTAS shell's settings text, the developer tools' probe files and the
# VST host's plug-in list under
# damaged input. The replay test builds with any compiler; the libFuzzer
# targets only with clang.
set(qvx_text_fuzz_sources text_fuzz.cpp ${PROJECT_SOURCE_DIR}/rtas_shell/CorvaneRtasSettings.cpp)
qvx_test(text_fuzz_replay LABEL unit
  SOURCES ${qvx_text_fuzz_sources} text_fuzz_replay_test.cpp LIBS qvx_rtas qvx_devtools qvx_vsthost ${CMAKE_DL_LIBS})
target_compile_definitions(text_fuzz_replay PRIVATE QVX_FUZZ_SEED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/seeds")

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  foreach(target shellSettings probeFile pluginList)
    add_executable(text_fuzz_${target} text_fuzz_${target}.cpp ${qvx_text_fuzz_sources})
    qvx_target_defaults(text_fuzz_${target})
    target_compile_options(text_fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(text_fuzz_${target} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(text_fuzz_${target} PRIVATE qvx_rtas qvx_devtools qvx_vsthost ${CMAKE_DL_LIBS})
  endforeach()
endif()
