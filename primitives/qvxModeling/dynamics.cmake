# Nonlinear and dynamics blocks: envelopes, compressors, diode clipper, diode gate, harmonic converger.
qvx_sources(
  EnvelopeDetector.cpp
  qvxCompressorRMS.cpp
  qvxcSimpleCompressor.cpp
  qvxcDiode.cpp
  qvxcDiodeTypes.cpp
  qvxcDiodeGate.cpp
  qvxcHarmonicConverger.cpp
)
