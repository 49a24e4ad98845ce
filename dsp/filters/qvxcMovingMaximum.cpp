#include "dsp/filters/qvxcMovingMaximum.h"

template <typename T, int Q>
void qvxcMovingMaximum<T, Q>::setWindow(int32_t n)
{
    if (n < 0)
        n = 0;
    m_pBuffer.reset(); // the old window goes before the new one is taken
    if (n > 0)
        m_pBuffer.reset(new T[n]());
    m_window = n;
    m_position = 0;
    m_maximum = T(0);
    m_maxIndex = -1;
}

template class qvxcMovingMaximum<float, 0>;
template class qvxcMovingMaximum<double, 1>;
