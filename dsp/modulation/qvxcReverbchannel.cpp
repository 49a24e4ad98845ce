#include "dsp/modulation/qvxcReverbchannel.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/core/qvxSampleUtil.h"
#include "dsp/modulation/qvxModulationUtil.h"

template <typename T, int Q>
const int32_t qvxcReverbchannel<T, Q>::combTuning[combCount] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};

template <typename T, int Q>
const int32_t qvxcReverbchannel<T, Q>::allpassTuning[allpassCount] = {556, 441, 341, 225};

template <typename T, int Q>
const int qvxcReverbchannel<T, Q>::spreadSign[combCount] = {1, -1, 1, -1, 1, -1, 1, -1};

template <typename T, int Q>
qvxcReverbchannel<T, Q>::qvxcReverbchannel()
    : m_feedback(T(0.05f)), m_inputFilter(1, T(44100)), m_combLength{}, m_allpassLength{},
      m_sampleRate(T(44100)), m_spread(0)
{
}

template <typename T, int Q>
bool qvxcReverbchannel<T, Q>::prepare(T sampleRate, T size, T channelIndex)
{
    if (!qvxIsUsableSampleRate(sampleRate))
        return false;
    // owners pass 0 or 1; anything else (NaN too) is held there, so the
    // spread stays what the buffers are sized for
    const T channel = channelIndex > T(0) ? std::min(channelIndex, T(1)) : T(0);
    const T spread = T(20) * channel;

    // A tap of delay n keeps histories of n + 10 samples, n = length + 30:
    // 40 samples beyond its length. Above 176.4 kHz the second channel's
    // spread (20 sqrt(fs / 44100)) reaches past that, so from there the
    // histories grow with the spread.
    const T reach = std::max(T(30), spread * std::sqrt(sampleRate / T(44100)) - T(10));
    T combLength[combCount];
    T allpassLength[allpassCount];
    std::unique_ptr<qvxcAllpass<T, Q>> comb[combCount];
    std::unique_ptr<qvxcAllpass<T, Q>> allpass[allpassCount];
    // the ratio first: at whole multiples of 44100 Hz the float instance's
    // lengths stay whole numbers too (1557 x 44100 is no float)
    const T ratio = sampleRate / T(44100);
    try {
        for (int i = 0; i < combCount; ++i) {
            combLength[i] = T(combTuning[i]) * ratio;
            comb[i] = std::make_unique<qvxcAllpass<T, Q>>(int32_t(combLength[i] + reach));
        }
        for (int i = 0; i < allpassCount; ++i) {
            allpassLength[i] = T(allpassTuning[i]) * ratio;
            allpass[i] = std::make_unique<qvxcAllpass<T, Q>>(int32_t(allpassLength[i] + reach));
        }
    } catch (const std::bad_alloc&) {
        return false; // the taps built so far go with the locals
    }

    m_sampleRate = sampleRate;
    m_inputFilter.clearHistory();
    m_inputFilter.setupLP(sampleRate, std::min(T(15000), T(0.49f) * sampleRate), T(0.7f));
    for (int i = 0; i < combCount; ++i) {
        m_combLength[i] = combLength[i];
        m_pComb[i] = std::move(comb[i]);
    }
    for (int i = 0; i < allpassCount; ++i) {
        m_allpassLength[i] = allpassLength[i];
        m_pAllpass[i] = std::move(allpass[i]);
    }
    m_spread = spread;
    setFeedback(T(0.3f) * qvxSanitizedFloat(size));
    return true;
}

template <typename T, int Q>
void qvxcReverbchannel<T, Q>::setFeedback(T feedback)
{
    T f = qvxSanitizedFloat(feedback);
    if (f >= T(0.95f))
        f = T(0.95f);
    if (f <= T(0.05f))
        f = T(0.05f);
    m_feedback = f;

    for (int i = 0; i < combCount; ++i) {
        if (!m_pComb[i])
            continue; // not prepared yet
        qvxcAllpass<T, Q>& tap = *m_pComb[i];
        tap.setDelay(int32_t(spreadDelay(m_combLength[i], spreadSign[i])));
        tap.m_g = m_feedback;
        tap.m_k = m_feedback * m_feedback;
    }
    for (int i = 0; i < allpassCount; ++i) {
        if (!m_pAllpass[i])
            continue;
        qvxcAllpass<T, Q>& tap = *m_pAllpass[i];
        tap.setDelay(int32_t(spreadDelay(m_allpassLength[i], spreadSign[i])));
        tap.m_g = m_feedback;
        tap.m_k = m_feedback * m_feedback;
    }
}

template <typename T, int Q>
void qvxcReverbchannel<T, Q>::setReverbLength(T lengthMs)
{
    // below 0 ms the logarithm's argument would fall under 1 and reach NaN
    const T length = std::max(T(0), qvxSanitizedFloat(lengthMs));
    // the two subtractions are how the curve has always been evaluated; kept
    // so stored programs ring exactly as before
    const T p = T(1) - (T(1) - length / T(3000));
    const T r = std::log(T(1) + T(1000) * p) / std::log(T(1001));
    setFeedback((T(1) - (T(1) - r)) * T(3.33f) * T(0.3f));
}

template <typename T, int Q>
bool qvxcReverbchannel<T, Q>::setModulationDepth(T depth)
{
    const T d = qvxSanitizedFloat(depth);
    if (!m_vibrato.m_configured || m_vibrato.m_sampleRate != m_sampleRate) {
        // a line and a step from another rate would detune the sweep
        qvxcVibratoSettings settings{};
        settings.rateHz = 1.2f;
        settings.depth = float(d * T(0.5f));
        settings.delay = float(d);
        if (!m_vibrato.configure(m_sampleRate, &settings))
            return false;
    }
    m_vibrato.setDepth(d * T(0.5f));
    return true;
}

template <typename T, int Q>
T qvxcReverbchannel<T, Q>::spreadDelay(T length, int sign) const
{
    return length + m_spread * T(sign) * std::sqrt(m_sampleRate / T(44100));
}

template class qvxcReverbchannel<float, 0>;
template class qvxcReverbchannel<double, 1>;
