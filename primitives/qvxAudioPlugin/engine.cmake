# The engine core: module interface and base, splitter modules, the generic
# engine, the format wrapper and their seams.
qvx_sources(core
  qvxcSampleBuffer.cpp
  qvxcHalfbandPair.cpp
  qvxGUISink.cpp
  qvxPresetManager.cpp
  qvxSetupLogging.cpp
  qvxcModuleCore.cpp
  utl_splitter.cpp
  qvxcGenericNative.cpp
  qvxcGenericNative_block.cpp
  qvxcGenericNative_chain.cpp
  qvxcGenericNative_programs.cpp
  qvxcGenericNative_product.cpp
  qvxcGenericNative_options.cpp
  qvxFormatWrapper.cpp)
