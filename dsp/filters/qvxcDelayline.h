#pragma once
// qvxcDelayline: a circular buffer with integer delay. The read position trails
// the write position by the delay; a read happens before the write of the same
// sample, so equal positions delay by the full length.

#include <cstdint>
#include <memory>

template <typename T, int Q>
class qvxcDelayline
{
public:
    qvxcDelayline() = default;
    explicit qvxcDelayline(int32_t n) { setLength(n); }
    virtual ~qvxcDelayline() = default;

    // Length |n| with a zeroed buffer of at least 4 samples; the delay is the
    // full length. Discards the history. Prepare time only: allocates.
    void setLength(int32_t n);

    // Delay of d samples, clamped to 1..length; the history stays.
    void setDelay(int32_t d);

    T process(T x)
    {
        if (m_length <= 0)
            return x;
        const T y = m_pBuffer[m_readPos];
        m_pBuffer[m_writePos] = x;
        if (++m_readPos >= m_length)
            m_readPos = 0;
        if (++m_writePos >= m_length)
            m_writePos = 0;
        return y;
    }

    int32_t m_length = 0;        // samples in the circle; 0 passes the input through
    int32_t m_readPos = 0;       // 0 .. length - 1
    int32_t m_writePos = 0;      // 0 .. length - 1
    std::unique_ptr<T[]> m_pBuffer; // max(length, 4) samples

private:
    int32_t wrap(int32_t pos) const;
};

extern template class qvxcDelayline<float, 0>;
extern template class qvxcDelayline<double, 1>;
