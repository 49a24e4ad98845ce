# log_growth_bench: CorvaneVst's session log under a busy host, eight
# effects set and read every few milliseconds; prints the page's growth.
# A program of its own (not a Google Benchmark); run it from build/bin.
add_executable(log_growth_bench ${CMAKE_CURRENT_LIST_DIR}/log_growth_bench.cpp)
qvx_target_defaults(log_growth_bench)
target_link_libraries(log_growth_bench PRIVATE qvx_vst2)
add_dependencies(log_growth_bench CorvaneVst)
