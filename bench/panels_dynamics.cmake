qvx_bench(panels_dynamics_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/panels_dynamics_bench.cpp
  LIBS qvx_rackgui qvx_panelregistry qvx_product qvx_gui qvx_host)
add_dependencies(panels_dynamics_bench qvx_skins)
