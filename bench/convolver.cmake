qvx_bench(convolver_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/convolver_bench.cpp LIBS qvx_dsp)
# Side by side with zita-convolver (Debian libzita-convolver-dev), a measuring
# peer only: nothing of the product links it.
find_library(QVX_ZITA_CONVOLVER zita-convolver)
find_path(QVX_ZITA_CONVOLVER_INCLUDE zita-convolver.h)
if(QVX_ZITA_CONVOLVER AND QVX_ZITA_CONVOLVER_INCLUDE)
  add_executable(convolver_vs_zita ${CMAKE_CURRENT_LIST_DIR}/convolver_vs_zita.cpp)
  qvx_target_defaults(convolver_vs_zita)
  target_include_directories(convolver_vs_zita PRIVATE ${QVX_ZITA_CONVOLVER_INCLUDE})
  target_link_libraries(convolver_vs_zita PRIVATE qvx_dsp ${QVX_ZITA_CONVOLVER} pthread)
endif()
