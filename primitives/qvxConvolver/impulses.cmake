# Impulse side of the FFT convolvers: resampling and preparation.
qvx_sources(dsp
  qvxResample.cpp
)
