/*
 * Converts samples from one rate to another. resampledLength sorts the cases (nothing to do,
 * unusable, or a length) and resample acts on its answer, interpolating into a temporary array
 * before it writes over the input. The two rates are fixed at construction, so one object can
 * serve buffers of different lengths.
 */
#include "dsp/convolver/qvxResample.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

template <typename T, int Q>
qvxResample<T, Q>::qvxResample(float sourceRate, float targetRate)
    : m_sourceRate(sourceRate), m_targetRate(targetRate)
{
}

template <typename T, int Q>
bool qvxResample<T, Q>::converts() const
{
  return !(m_sourceRate == m_targetRate || std::isnan(m_sourceRate) || std::isnan(m_targetRate));
}

template <typename T, int Q>
int64_t qvxResample<T, Q>::resampledLength(int64_t count) const
{
  if (count <= 0)
    return 0;
  if (!converts())
    return count;
  if (!(m_sourceRate > 0.0f) || !(m_targetRate > 0.0f) || std::isinf(m_sourceRate) ||
      std::isinf(m_targetRate))
    return -1;
  const double ratio = static_cast<double>(m_targetRate) / static_cast<double>(m_sourceRate);
  const double n = ratio * static_cast<double>(count);
  // Keeps the later cast to int lossless. 1000 samples from 44100 to 48000 Hz give 1088.43,
  // truncated to 1088.
  if (!(n < static_cast<double>(INT_MAX)))
    return -1;
  return static_cast<int64_t>(n);
}

template <typename T, int Q>
void qvxResample<T, Q>::resample(qvxcSampleBuffer<T>& data, int count, int* newCount) const
{
  count = std::clamp(count, 0, data.capacity());
  const int64_t length = resampledLength(count);
  if (!converts() || length < 0)
  {
    *newCount = count;
    return;
  }
  const int n = static_cast<int>(length);
  // One sample taken from 48000 to 44100 Hz gives 0.91875, hence no output; data stays untouched.
  if (n == 0)
  {
    *newCount = 0;
    return;
  }

  const double ratio = static_cast<double>(m_targetRate) / static_cast<double>(m_sourceRate);
  const float step = static_cast<float>(1.0 / ratio);
  const T* in = data.data();
  const int last = count - 1;
  // Neighbours beyond either end repeat the edge sample. A positive n implies a positive count, so
  // last is at least 0.
  auto at = [in, last](int64_t k) { return static_cast<double>(in[std::clamp<int64_t>(k, 0, last)]); };

  std::vector<T> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
  {
    // Multiplied afresh for each output, so rounding errors do not pile up over a long impulse.
    const double p = static_cast<double>(i) * static_cast<double>(step);
    const double k = std::floor(p);
    const double x = p - k;
    const int64_t e = static_cast<int64_t>(k);
    const double ym2 = at(e - 2), ym1 = at(e - 1), y0 = at(e), y1 = at(e + 1), y2 = at(e + 2),
                 y3 = at(e + 3);
    // At x = 1 the five terms sum to 24 (y1 - y0), so each segment ends practically where the next
    // begins.
    const double a1 = 16.0 * (y1 - ym1) + 2.0 * (ym2 - y2);
    const double a2 = 16.0 * (y1 + ym1) - ym2 - 30.0 * y0 - y2;
    const double a3 = 66.0 * y1 - 9.0 * ym2 + 39.0 * ym1 - 70.0 * y0 - 33.0 * y2 + 7.0 * y3;
    const double a4 = 13.0 * ym2 - 64.0 * ym1 + 126.0 * y0 - 124.0 * y1 + 61.0 * y2 - 12.0 * y3;
    const double a5 = 50.0 * (y1 - y0) + 25.0 * (ym1 - y2) + 5.0 * (y3 - ym2);
    // 0.04166666666 is the system's constant, a little short of 1/24.
    out[i] = static_cast<T>(y0 + 0.04166666666 * x * (a1 + x * (a2 + x * (a3 + x * (a4 + x * a5)))));
  }

  // Growing may move the storage, so in must not be read after this.
  data.grow(n);
  const int stored = std::min(n, data.capacity());
  std::memcpy(static_cast<void*>(data.data()), out.data(), sizeof(T) * static_cast<size_t>(stored));
  *newCount = stored;
}

template class qvxResample<float, 0>;
template class qvxResample<double, 1>;
