# Tube stage: parameter record, tube types, the stage itself.
qvx_sources(
  qvxcTubeTypes.cpp
  qvxcTube3.cpp
)
