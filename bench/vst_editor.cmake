# The plug-in's editor in a plain Xlib host: open to the rack on the screen.
qvx_bench(vst_editor_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/vst_editor_bench.cpp LIBS qvx_vst2 qvx_platform X11 ${CMAKE_DL_LIBS})
add_dependencies(vst_editor_bench CorvaneVst)
target_compile_definitions(vst_editor_bench PRIVATE QVX_VST_LIBRARY="$<TARGET_FILE:CorvaneVst>")
