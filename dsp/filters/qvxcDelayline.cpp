#include "dsp/filters/qvxcDelayline.h"

#include <algorithm>
#include <limits>

template <typename T, int Q>
void qvxcDelayline<T, Q>::setLength(int32_t n)
{
    // |INT32_MIN| doesn't exist as an int32; no real length comes near it
    const int32_t length = n >= 0 ? n : (n == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -n);
    m_pBuffer.reset(); // the old buffer goes before the new one is taken
    const int32_t size = std::max(length, int32_t(4));
    m_pBuffer.reset(new T[size]());
    m_length = length;
    m_writePos = 0;
    m_readPos = wrap(-length);
}

template <typename T, int Q>
void qvxcDelayline<T, Q>::setDelay(int32_t d)
{
    if (m_length < 1) // nothing to delay in; wrapping by 0 would never end
        return;
    d = std::clamp(d, int32_t(1), m_length);
    m_readPos = wrap(m_writePos - d);
}

template <typename T, int Q>
int32_t qvxcDelayline<T, Q>::wrap(int32_t pos) const
{
    // pos lies within one length of the circle here
    if (pos < 0)
        pos += m_length;
    if (pos >= m_length)
        pos -= m_length;
    return pos;
}

template class qvxcDelayline<float, 0>;
template class qvxcDelayline<double, 1>;
