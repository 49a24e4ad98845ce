# Impulse side of the FFT convolvers: resampling and preparation. The loading
# itself is qvxcFFTConvolverLoad.cpp.
qvx_sources(
  qvxImpulsePreparation.cpp
  qvxResample.cpp
)
