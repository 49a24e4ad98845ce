#pragma once
// Sample-rate conversion of a whole impulse in memory by six-point,
// fifth-order Hermite interpolation at fractional input positions. No band
// limiting: lowering the rate interpolates without filtering first.
//
// Length rule: n = count x (target / source) truncated; the input position of
// output i is i x step with step = 1 / ratio rounded to float, so a 44100 Hz
// impulse taken to 48000 Hz advances 0.918749988079071 samples per output.
//
// Prepare time only: each call allocates a temporary array of n values.

#include "base/core/qvxcSampleBuffer.h"

#include <cstdint>

template <typename T, int Q>
class qvxResample
{
public:
  qvxResample(float sourceRate, float targetRate);
  virtual ~qvxResample() = default;

  // Whether the two rates ask for a conversion at all (equal or not-a-number
  // rates leave the samples as they are).
  bool converts() const;
  // The number of samples a conversion of count samples gives; -1 when the
  // rates or the result are unusable (a rate that is 0, negative or infinite,
  // or a length beyond 32 bits). Callers check it before they resample.
  int64_t resampledLength(int64_t count) const;

  // Converts the first count values of data in place and stores the new length
  // at newCount. A buffer that owns its storage grows to fit; one that does not
  // gets only as many values as it holds, and newCount says how many. With
  // unusable rates the samples stay as they are.
  void resample(qvxcSampleBuffer<T>& data, int count, int* newCount) const;

private:
  float m_sourceRate;   // Hz, rate of the samples handed in
  float m_targetRate;   // Hz, rate wanted
};

extern template class qvxResample<float, 0>;
extern template class qvxResample<double, 1>;
