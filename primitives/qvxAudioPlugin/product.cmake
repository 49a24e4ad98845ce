# Host automation rules shared by every engine, and the display probe the
# engine asks for its GUI size.
qvx_sources(core
  qvxAutomation.cpp
  qvxDisplayMetrics.cpp)
