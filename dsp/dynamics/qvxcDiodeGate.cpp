/*
 * Turns a record of circuit values into the coefficient sets that processing picks by envelope
 * millivolts. prepare stores the record, reads the diode's resistance for each step, derives a
 * corner and a level from the resistances around it and designs a low pass. One filter object
 * serves the whole table, so each set is copied out before the next design overwrites it.
 * setNoiseControl edits the stored record and repeats the entire design.
 */
#include "dsp/dynamics/qvxcDiodeGate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Diode resistance against voltage; linear (in ohms) between the points, held beyond them.
struct CurvePoint
{
    double volts;
    double ohms;
};
// Volts must rise strictly: the lookup takes the first point at or above its input and divides by
// the gap to the previous one.
constexpr CurvePoint diodeResistanceCurve[] = {
    {0.04, 12000000}, {0.06, 8000000}, {0.1, 4500000}, {0.2, 1000000}, {0.3, 150000}, {0.45, 10000},
};
constexpr int kCurvePoints = sizeof(diodeResistanceCurve) / sizeof(diodeResistanceCurve[0]);
} // namespace

template <typename T, int Q>
qvxcDiodeGate<T, Q>::qvxcDiodeGate()
    : m_coefficients{}, m_attack{}, m_release{}, m_index{0, 0}, m_params{}, m_sampleRate(44100.0f),
      m_inputScale(0.0f), m_env{}, m_envInput{}, m_x1{}, m_y1{}
{
}

template <typename T, int Q>
void qvxcDiodeGate<T, Q>::loadDefaults(qvxcDiodeGateParams* params)
{
    params->resistance = 1680000.0f;
    params->potResistance = 1000000.0f;
    params->potSetting = 0.0f;
    params->capacitance = 1e-9f;
    params->inputGainDb = 0.0f;
    params->attackHz = 1000.0f;
    params->releaseHz = 10.0f;
    params->dividerGainDb = 0.0f;
}

template <typename T, int Q>
T qvxcDiodeGate<T, Q>::diodeResistance(T volts)
{
    if (volts <= T(diodeResistanceCurve[0].volts))
        return T(diodeResistanceCurve[0].ohms);
    for (int i = 1; i < kCurvePoints; ++i)
    {
        const CurvePoint& lo = diodeResistanceCurve[i - 1];
        const CurvePoint& hi = diodeResistanceCurve[i];
        if (volts <= T(hi.volts))
        {
            // Weight of the lower point: 0.15 V lies halfway between 0.1 and 0.2, so s = 0.5 gives
            // 2750000 ohms.
            const T s = (T(hi.volts) - volts) / (T(hi.volts) - T(lo.volts));
            return s * T(lo.ohms) + (T(1) - s) * T(hi.ohms);
        }
    }
    return T(diodeResistanceCurve[kCurvePoints - 1].ohms);
}

template <typename T, int Q>
int32_t qvxcDiodeGate<T, Q>::prepare(float sampleRate, const qvxcDiodeGateParams* params)
{
    // setNoiseControl passes m_params itself, and memcpy must not copy an object onto itself.
    // Values are stored raw and sanitized only where read, which keeps designedFor's byte
    // comparison valid.
    if (params != &m_params)
        std::memcpy(&m_params, params, sizeof(m_params));
    m_sampleRate = sampleRate;
    const T fs = T(sampleRate);

    const T c = std::max(T(qvxSanitizedFloat(m_params.capacitance)), T(1e-12));
    const T r = T(qvxSanitizedFloat(m_params.resistance));
    const T rPot = T(qvxSanitizedFloat(m_params.potResistance));
    // Knob 5 gives pos 0.5, and the leg below becomes 5 % of the pot.
    const T pos = std::clamp(T(qvxSanitizedFloat(m_params.potSetting)) * T(0.1), T(0), T(1));

    // Logarithmic pot: 0.25 % of its resistance at 0, all of it at 10.
    const T leg = rPot * std::exp(T(2) * std::log(T(0.05)) * (T(1) - pos));
    const T rParallel = (r > 0 && leg > 0) ? T(1) / (T(1) / r + T(1) / leg) : T(1);
    const T rDivider = r * qvxDbToLin(T(qvxSanitizedFloat(m_params.dividerGainDb)));

    for (int i = 0; i < kSteps; ++i)
    {
        const T rd = diodeResistance(T(i) * T(0.001));
        const T rTotal = (rParallel > 0 && rd > 0) ? T(1) / (T(1) / rParallel + T(1) / rd) : T(1);
        // With the default record but the pot at 10, step 0 has rTotal near 595700 ohms, a corner
        // near 267 Hz and a level near 0.74; step 499 has about 9843 ohms, 16.2 kHz and 0.994.
        const T corner = T(1) / (c * T(6.283185) * std::max(rTotal, T(1e-12)));
        const T level = rDivider / (rTotal + rDivider);
        m_gateFilter.setupLP(fs, corner, T(0.5));
        m_gateFilter.setGain(level);
        m_coefficients[i] = {m_gateFilter.m_foA1, m_gateFilter.m_foB0, m_gateFilter.m_foB1};
    }

    m_envelopeFilter.setupLP(fs, T(qvxSanitizedFloat(m_params.releaseHz)), T(0.5));
    m_release = {m_envelopeFilter.m_foA1, m_envelopeFilter.m_foB0, m_envelopeFilter.m_foB1};
    // Reuses the filter, so the release set must already be copied out.
    m_envelopeFilter.setupLP(fs, T(qvxSanitizedFloat(m_params.attackHz)), T(0.5));
    m_attack = {m_envelopeFilter.m_foA1, m_envelopeFilter.m_foB0, m_envelopeFilter.m_foB1};

    m_inputScale = 1000.0f * qvxDbToLin(qvxSanitizedFloat(m_params.inputGainDb));
    // Envelopes and filter histories are left alone, so a redesign continues from the running
    // signal.
    m_index[0] = m_index[1] = kSteps - 1;
    return kSteps - 1;
}

template <typename T, int Q>
void qvxcDiodeGate<T, Q>::setNoiseControl(float potSetting)
{
    m_params.potSetting = potSetting;
    prepare(m_sampleRate, &m_params);
}

template class qvxcDiodeGate<float, 0>;
template class qvxcDiodeGate<double, 1>;
