/*
 * Derives the filters, gain, scale pair and transformer from the record, sanitizing each field as
 * it is read. The record itself is not kept, so any change to it needs another prepare.
 */
#include "dsp/dynamics/qvxcHarmonicConverger.h"

template <typename T, int Q>
void qvxcHarmonicConverger<T, Q>::loadDefaults(qvxcHarmonicConvergerParams* params)
{
    params->lowPassHz = 6500.0f;
    params->lowPassQ = 0.7f;
    params->gainDb = -5.0f;
    params->factor = 1.0f;
}

template <typename T, int Q>
void qvxcHarmonicConverger<T, Q>::prepare(T sampleRate, const qvxcHarmonicConvergerParams* params)
{
    m_lowPass.setupLP(sampleRate, T(qvxSanitizedFloat(params->lowPassHz)), T(qvxSanitizedFloat(params->lowPassQ)));
    m_gain = qvxDbToLin(T(qvxSanitizedFloat(params->gainDb)));
    m_highPassA.setupHP(sampleRate, T(400), T(0.5));
    m_highPassB.setupHP(sampleRate, T(400), T(0.5));
    m_highPassC.setupHP(sampleRate, T(100), T(0.5));
    T factor = T(qvxSanitizedFloat(params->factor));
    // The floor keeps the reciprocal below finite: a factor of 0 becomes 0.1, giving a scale of
    // 1.5 and an inverse near 0.667.
    if (factor < T(0.1f))
        factor = T(0.1f);
    m_scale = T(15) * factor;
    m_inverseScale = T(1) / m_scale;
    // Not from the record: the converger's transformer is a fixed part.
    qvxcTransformerParams fixed{};
    // The braces above zero every other field, so matching alone departs from zero.
    fixed.matching = 3;
    m_transformer.prepare(sampleRate, &fixed, false, 0.0f);
}

template class qvxcHarmonicConverger<float, 0>;
template class qvxcHarmonicConverger<double, 1>;
