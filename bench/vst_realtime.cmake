# vst_realtime_bench: CorvaneVst in real time with a program change every
# second; worst block and event times and the audio thread's allocations.
# A program of its own (not a Google Benchmark); run it from build/bin.
add_executable(vst_realtime_bench ${CMAKE_CURRENT_LIST_DIR}/vst_realtime_bench.cpp)
qvx_target_defaults(vst_realtime_bench)
target_link_libraries(vst_realtime_bench PRIVATE qvx_product qvx_vst2)
add_dependencies(vst_realtime_bench CorvaneVst)
