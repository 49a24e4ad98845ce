# live_callback_bench: CorvaneLive's audio callback timed on a real PortAudio
# stream over JACK (run beside a server, e.g. tests/with_jack_dummy). A
# program of its own, not a Google Benchmark.
add_executable(live_callback_bench ${CMAKE_CURRENT_LIST_DIR}/live_callback_bench.cpp)
qvx_target_defaults(live_callback_bench)
target_link_libraries(live_callback_bench PRIVATE qvx_live PkgConfig::QVX_JACK)
set_target_properties(live_callback_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QVX_BIN_DIR})
add_dependencies(live_callback_bench qvx_data)
