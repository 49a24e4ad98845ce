#include "dsp/circuit/qvxcDiode.h"

#include "base/core/qvxSampleUtil.h"

template <typename T, int Q>
T qvxcDiode<T, Q>::transfer(T x)
{
    if (x <= m_knee)
        return x;
    return m_knee + std::log(T(1) + m_k * (x - m_knee)) * m_invK;
}

template <typename T, int Q>
void qvxcDiode<T, Q>::setParameters(T /*sampleRate*/, const qvxcDiodeParams* params, bool smooth)
{
    T k = T(qvxSanitizedFloat(params->steepness));
    // A negative curvature would take the logarithm of negative numbers above
    // a + 1/|k| and fill the table with NaN; it clips hard instead.
    if (k < T(0))
        k = T(0);
    m_k = k;
    m_invK = k == T(0) ? T(1) : T(1) / k;
    m_knee = T(qvxSanitizedFloat(params->knee));
    const bool normalize = params->normalize == QVX_SWITCH_ON;
    m_table.fillTable(T(0), T(30), this, normalize, 0);
    if (smooth)
        m_table.smoothTable(0, kSmoothWidth);
}

template class qvxcDiode<float, 0>;
template class qvxcDiode<double, 1>;
