# vst_longest_call_bench: the longest audio call among several CorvaneVst
# effects under parameters and program changes from host threads, its CPU
# time and page faults, and where it fell against the effect's program
# change. A program of its own (not a Google Benchmark); run it from build/bin.
add_executable(vst_longest_call_bench ${CMAKE_CURRENT_LIST_DIR}/vst_longest_call_bench.cpp)
qvx_target_defaults(vst_longest_call_bench)
target_link_libraries(vst_longest_call_bench PRIVATE qvx_product qvx_vst2)
add_dependencies(vst_longest_call_bench CorvaneVst)
