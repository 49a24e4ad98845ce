#pragma once
// qvxcAllpass: a reverberator tap with an input and an output history of the
// same size. With both read positions trailing by d samples:
//   processComb:    c[n] = x[n-d] + g c[n-d]
//   processAllpass: y[n] = -g x[n] + (1 - k) (x[n-d] + g y[n-d]),  owners keep k = g^2
// Results are flushed before they are stored.

#include <cstdint>
#include <memory>

#include "base/core/qvxSampleUtil.h"

template <typename T, int Q>
class qvxcAllpass
{
public:
    // A delay of n samples in histories of n + 10. Allocates.
    explicit qvxcAllpass(int32_t n);
    virtual ~qvxcAllpass() = default;

    // Delay of d samples (0 .. size; 0 means the full size); the histories stay.
    void setDelay(int32_t d);

    T processComb(T x)
    {
        const T c = qvxFlushDenormal(m_g * m_pOutput[m_outReadPos] + m_pInput[m_inReadPos]);
        store(x, c);
        return c;
    }

    T processAllpass(T x)
    {
        const T y = qvxFlushDenormal(-m_g * x + (T(1) - m_k) * (m_g * m_pOutput[m_outReadPos] + m_pInput[m_inReadPos]));
        store(x, y);
        return y;
    }

    std::unique_ptr<T[]> m_pInput;  // input history, m_size samples
    int32_t m_size;                 // samples in each history
    std::unique_ptr<T[]> m_pOutput; // output history, m_size samples
    int32_t m_inWritePos = 0;
    int32_t m_inReadPos;
    int32_t m_outWritePos = 0;
    int32_t m_outReadPos;
    T m_g = T(0.5f);  // feedback gain, written by the owner
    T m_k = T(0.25f); // allpass coefficient, written by the owner as g^2

private:
    void store(T x, T y)
    {
        m_pInput[m_inWritePos] = x;
        m_pOutput[m_outWritePos] = y;
        if (++m_inWritePos >= m_size)
            m_inWritePos = 0;
        if (++m_inReadPos >= m_size)
            m_inReadPos = 0;
        if (++m_outWritePos >= m_size)
            m_outWritePos = 0;
        if (++m_outReadPos >= m_size)
            m_outReadPos = 0;
    }
};

extern template class qvxcAllpass<float, 0>;
extern template class qvxcAllpass<double, 1>;
