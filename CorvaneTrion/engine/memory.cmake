# What each module kind takes from the heap, for the memory budget.
qvx_sources(
  CvxModuleMemory.cpp)
