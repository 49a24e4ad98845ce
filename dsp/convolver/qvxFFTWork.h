#pragma once
// The window an FFT user multiplies its frame with before the transform,
// computed once for the transform's length. Kind 1 is the Hann window
// 0.5 - 0.5 cos(2 pi k / (N - 1)), zero at both ends.
//
// Construction allocates; apply runs on the audio thread and allocates nothing.

#include <cmath>
#include <cstdint>
#include <vector>

template <typename T>
class qvxFFTWork
{
public:
  enum : int32_t { kindHann = 1 };

  qvxFFTWork(int32_t length, int32_t kind) : m_window(size_t(length > 0 ? length : 0), T(1))
  {
    if (kind == kindHann && length > 1)
      for (int32_t k = 0; k < length; ++k)
        m_window[size_t(k)] = T(0.5 - 0.5 * std::cos(2.0 * M_PI * double(k) / double(length - 1)));
  }

  int32_t getLength() const { return int32_t(m_window.size()); }

  // x[offset + k stride] *= window[k] for every k of the window.
  void apply(T* x, int32_t stride, int32_t offset) const
  {
    for (size_t k = 0; k < m_window.size(); ++k)
      x[size_t(offset) + k * size_t(stride)] *= m_window[k];
  }

  std::vector<T> m_window; // one factor per sample of the frame
};
