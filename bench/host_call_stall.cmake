# host_call_stall_bench: the longest block while a host saves, restores,
# changes programs and sets and reads parameters on another thread, on a
# program of 128 eq8 with a swollen parameter map. A program of its own (not
# a Google Benchmark); run it from build/bin.
add_executable(host_call_stall_bench ${CMAKE_CURRENT_LIST_DIR}/host_call_stall_bench.cpp)
qvx_target_defaults(host_call_stall_bench)
target_link_libraries(host_call_stall_bench PRIVATE qvx_product)
