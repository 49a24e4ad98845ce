#include "dsp/dynamics/qvxcSimpleCompressor.h"

#include "base/core/qvxSampleUtil.h"

#include <algorithm>

template <typename T, int Q>
T qvxcSimpleCompressor<T, Q>::transfer(T x)
{
    if (x <= m_threshold)
        return x;
    return m_threshold + std::log((x - m_threshold) * m_steepness + T(1)) * m_inverseSteepness;
}

template <typename T, int Q>
void qvxcSimpleCompressor<T, Q>::prepare(T sampleRate, const qvxcSimpleCompressorParams* params, bool resetLevel)
{
    m_sampleRate = sampleRate;
    if (resetLevel) {
        m_level = T(0);
        m_rising = true;
        m_fallFrom = T(0);
        m_below = 0;
        m_released = false;
    }
    // A count, from a rate that may be anything a caller stored.
    const double release = std::clamp(double(sampleRate) * kReleaseSeconds, 1.0, 1e6);
    m_releaseSamples = release == release ? int32_t(release) : 1;

    // 1 Hz is a placeholder that update() replaces; the set-up fixes type, gains and q.
    m_detector.setupLP(sampleRate, T(1), T(0.5));
    update(T(qvxSanitizedFloat(params->timeMs)));

    T k = T(qvxSanitizedFloat(params->steepness));
    // A negative steepness would put NaN into the table beyond Th + 1/|k|; it limits hard instead.
    if (k < T(0))
        k = T(0);
    m_steepness = k;
    m_inverseSteepness = k == T(0) ? T(1) : T(1) / k;

    m_threshold = qvxDbToLin(T(qvxSanitizedFloat(params->thresholdDb)));

    // Sample the curve, then turn it into gains: each entry divided by its own input.
    m_table.fillTable(T(0), kMaxLevel, this, false, 0);
    T* t = m_table.rows[0].data;
    t[0] = T(1);
    for (int i = 1; i < m_table.entries; ++i)
        t[i] /= T(i) / m_table.scale + m_table.low;
    m_table.scaleTable(0, T(1)); // end slopes of the gain table
    m_prepared = true;
}

template <typename T, int Q>
void qvxcSimpleCompressor<T, Q>::update(T timeMs)
{
    // A NaN time gives a NaN frequency, which the filter ignores.
    if (timeMs <= T(0))
        timeMs = T(10);
    m_detector.setFrequency(T(1000) / timeMs); // limited to 0.49 x rate by the filter
}

template class qvxcSimpleCompressor<float, 0>;
template class qvxcSimpleCompressor<double, 1>;
