# setter_hold_bench: the longest hold of the engine lock by every parameter
# setter of every module kind, seen from a thread that tries the lock. A
# program of its own (not a Google Benchmark); run it from build/bin.
add_executable(setter_hold_bench ${CMAKE_CURRENT_LIST_DIR}/setter_hold_bench.cpp)
qvx_target_defaults(setter_hold_bench)
target_link_libraries(setter_hold_bench PRIVATE qvx_product)
