qvx_bench(panels_pedals_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/panels_pedals_bench.cpp
  LIBS qvx_rackgui qvx_panelregistry qvx_product qvx_gui qvx_host)
add_dependencies(panels_pedals_bench qvx_skins)
