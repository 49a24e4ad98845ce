#include "dsp/filters/qvxcAllpass.h"

#include <algorithm>

template <typename T, int Q>
qvxcAllpass<T, Q>::qvxcAllpass(int32_t n)
{
    n = std::clamp(n, int32_t(0), int32_t(0x7fffffff - 10)); // a negative delay would leave no history
    m_size = n + 10;
    m_pInput.reset(new T[m_size]());
    m_pOutput.reset(new T[m_size]());
    // trailing the write positions by n; n = 0 wraps to the full size
    m_inReadPos = n == 0 ? 0 : m_size - n;
    m_outReadPos = m_inReadPos;
}

template <typename T, int Q>
void qvxcAllpass<T, Q>::setDelay(int32_t d)
{
    d = std::clamp(d, int32_t(0), m_size);
    m_inReadPos = m_inWritePos - d;
    if (m_inReadPos < 0)
        m_inReadPos += m_size;
    m_outReadPos = m_outWritePos - d;
    if (m_outReadPos < 0)
        m_outReadPos += m_size;
}

template class qvxcAllpass<float, 0>;
template class qvxcAllpass<double, 1>;
