# The line-based readers' cost against their file's size (see the source).
qvx_bench(text_readers_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_readers_bench.cpp ${PROJECT_SOURCE_DIR}/rtas_shell/CorvaneRtasSettings.cpp
  LIBS qvx_vsthost qvx_rtas)
