# Tube stage: parameter record, tube types, the stage itself.
qvx_sources(dsp
  qvxcTubeTypes.cpp
  qvxcTube3.cpp
)
