# The module panel benches share one rig: toolkit, engine, frame, measured loops.
add_library(qvx_panel_bench_rig STATIC ${CMAKE_CURRENT_LIST_DIR}/panelBenchRig.cpp)
qvx_target_defaults(qvx_panel_bench_rig)
target_link_libraries(qvx_panel_bench_rig PUBLIC qvx_rackgui qvx_panelregistry qvx_product qvx_gui qvx_host
  benchmark::benchmark)

qvx_bench(panels_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/panels_bench.cpp LIBS qvx_panel_bench_rig)
add_dependencies(panels_bench qvx_skins)
