# Measurement: the analysis window the measurement pages shape a signal with.
qvx_sources(
  qvxAnalysisWindow.cpp
)
