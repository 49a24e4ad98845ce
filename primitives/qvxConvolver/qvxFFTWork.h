#pragma once
// qvxFFTWork: the analysis window that goes with an FFTReal of the same
// length. Kind 1 is the Hann window
//
//   w[k] = 0.5 - 0.5 cos(2 pi k / (N - 1)),   k = 0 .. N - 1
//
// (zero at both ends, symmetric); any other kind is rectangular (all ones).
// Built at construction, where it allocates; apply allocates nothing.

#include <cmath>
#include <cstdint>
#include <vector>

template <typename T>
class qvxFFTWork
{
public:
    qvxFFTWork(int32_t points, int32_t kind) : m_points(points), m_kind(kind), m_window(size_t(points > 0 ? points : 0), T(1))
    {
        if (kind != 1 || points < 2)
            return;
        for (int32_t k = 0; k < points; ++k)
            m_window[size_t(k)] = T(0.5 - 0.5 * std::cos(2.0 * M_PI * double(k) / double(points - 1)));
    }

    // data[offset + k stride] *= w[k] for k = 0 .. N - 1.
    void apply(T* data, int32_t stride, int32_t offset) const
    {
        T* p = data + offset;
        for (int32_t k = 0; k < m_points; ++k, p += stride)
            *p *= m_window[size_t(k)];
    }

    int32_t m_points;          // N
    int32_t m_kind;            // 1: Hann
    std::vector<T> m_window;   // N weights
};
