# The module registry and the module chooser's categories.
qvx_sources(
  CvxModuleRegistry.cpp)
