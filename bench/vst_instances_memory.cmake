# vst_instances_memory_bench: resident memory and heap per CorvaneVst
# instance, eight instances of one rack in one host process. A program of its
# own (not a Google Benchmark); run it from build/bin.
add_executable(vst_instances_memory_bench ${CMAKE_CURRENT_LIST_DIR}/vst_instances_memory_bench.cpp)
qvx_target_defaults(vst_instances_memory_bench)
target_link_libraries(vst_instances_memory_bench PRIVATE qvx_product qvx_vst2)
add_dependencies(vst_instances_memory_bench CorvaneVst)
