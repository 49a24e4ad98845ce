# automation_zipper_bench: the block-rate lines that offered parameters
# ramped by the host leave around a tone, per kind, parameter and block
# size. A program of its own (not a Google Benchmark); run it from build/bin.
add_executable(automation_zipper_bench ${CMAKE_CURRENT_LIST_DIR}/automation_zipper_bench.cpp)
qvx_target_defaults(automation_zipper_bench)
target_link_libraries(automation_zipper_bench PRIVATE qvx_product)
