# Programs and banks: the program chunk codec, bank files, the bank manager's
# export and import, and the file selector seam with its headless stand-in.
qvx_sources(core
  qvxProgramChunk.cpp
  qvxBankFile.cpp
  qvxPresetManager_export.cpp
  qvxFileSelectorInterface.cpp
  qvxHeadlessFileSelector.cpp)
