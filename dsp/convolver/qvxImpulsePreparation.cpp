#include "dsp/convolver/qvxImpulsePreparation.h"

#include "dsp/convolver/qvxResample.h"
#include "base/message/qvxLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// exp of the single-precision quotient dB / 8.656, in double.
double level(float dB) { return std::exp(static_cast<double>(dB / 8.656f)); }

bool belowNormal(float v)
{
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits & 0x7F800000u) == 0;
}
bool belowNormal(double v)
{
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // Biased exponent 0 or 1: magnitudes below 2^-1021.
  return (static_cast<uint32_t>(bits >> 32) & 0x7FE00000u) == 0;
}

template <typename T> T finiteOrZero(T v) { return std::isfinite(v) ? v : T(0); }

// Finite samples near the float limit would overflow the resampler's sums
// into infinities, and the level step would make those NaN. Each channel's
// level is set afresh after resampling, so a power of two that brings the
// loudest sample within 1 changes no bit of the result: it only keeps the
// sums finite. Impulses below the bound, every real one, are left as read.
template <typename T> void keepSumsFinite(T* l, T* r, int length)
{
  constexpr double kLoudest = 18446744073709551616.0;   // 2^64
  double peak = 0.0;
  for (int i = 0; i < length; ++i)
    peak = std::max({peak, std::fabs(static_cast<double>(l[i])), std::fabs(static_cast<double>(r[i]))});
  if (peak <= kLoudest)
    return;
  const T scale = static_cast<T>(std::ldexp(1.0, -std::ilogb(peak) - 1));
  for (int i = 0; i < length; ++i)
  {
    l[i] *= scale;
    r[i] *= scale;
  }
}

template <typename T> void normalise(T* x, int length)
{
  if (length == 0)
    return;
  double peak = 0.0, sum = 0.0;
  for (int i = 0; i < length; ++i)
  {
    const double v = static_cast<double>(x[i]);
    peak = std::max(peak, std::fabs(v));
    sum += v * v;
  }
  const T rms = static_cast<T>(std::sqrt(sum / length));
  // A silent channel keeps its level; so does one whose level is not a number.
  if (peak == 0.0 || rms == T(0) || std::isnan(peak) || std::isnan(rms))
    return;
  const double g = qvxImpulseTargetRms() / static_cast<double>(rms);
  for (int i = 0; i < length; ++i)
    x[i] = static_cast<T>(static_cast<double>(x[i]) * g);
}
} // namespace

double qvxImpulseOnsetThreshold() { return level(-32.0f); }
double qvxImpulseTailThreshold() { return level(-96.0f); }
double qvxImpulseTargetRms() { return level(-55.0f); }

template <typename T, int Q>
void prepareImpulse(const T* samples, int* frames, int channels, float fromRate, float toRate,
                    qvxPreparedImpulse<T, Q>& out)
{
  const int n = std::max(*frames, 0);
  qvxcSampleBuffer<T>& left = out.channel[0];
  qvxcSampleBuffer<T>& right = out.channel[1];
  left.allocate(n);
  right.allocate(n);
  T* l = left.data();
  T* r = right.data();
  if (samples && channels == 1)
  {
    for (int i = 0; i < n; ++i)
      l[i] = r[i] = finiteOrZero(samples[i]);
  }
  else if (samples && channels == 2)
  {
    for (int i = 0; i < n; ++i)
    {
      l[i] = finiteOrZero(samples[2 * i]);
      r[i] = finiteOrZero(samples[2 * i + 1]);
    }
  }

  const double onset = qvxImpulseOnsetThreshold();
  const double tail = qvxImpulseTailThreshold();
  auto above = [l, r](int i, double threshold) {
    return std::fabs(static_cast<double>(l[i])) > threshold || std::fabs(static_cast<double>(r[i])) > threshold;
  };
  int start = 0;
  while (start < n && !above(start, onset))
    ++start;
  if (start >= n)
  {
    // Never above -32 dB: partitioned as it came, at its file rate and level.
    *frames = out.frames = n;
    return;
  }
  int end = n;
  while (end - 1 > start && !above(end - 1, tail))
    --end;

  int length = end - start;
  QVX_LOG(QVX_LOG_VERBOSE, "Triming impulse file to %d samples", length);
  std::memmove(static_cast<void*>(l), l + start, sizeof(T) * static_cast<size_t>(length));
  std::memmove(static_cast<void*>(r), r + start, sizeof(T) * static_cast<size_t>(length));

  keepSumsFinite(l, r, length);
  if (length > 3)
  {
    const qvxResample<T, Q> resampler(fromRate, toRate);
    int leftLength = length, rightLength = length;
    resampler.resample(left, length, &leftLength);
    resampler.resample(right, length, &rightLength);
    length = std::min(leftLength, rightLength);
  }

  for (qvxcSampleBuffer<T>* channel : {&left, &right})
  {
    normalise(channel->data(), length);
  }
  for (qvxcSampleBuffer<T>* channel : {&left, &right})
  {
    T* x = channel->data();
    for (int i = 0; i < length; ++i)
      if (belowNormal(x[i]))
        x[i] = T(0);
  }
  *frames = out.frames = length;
}

template void prepareImpulse<float, 0>(const float*, int*, int, float, float, qvxPreparedImpulse<float, 0>&);
template void prepareImpulse<double, 1>(const double*, int*, int, float, float,
                                        qvxPreparedImpulse<double, 1>&);
