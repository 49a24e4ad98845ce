/*
 * Readies one band for a sample rate: both channels start from silence and the per-sample decays
 * are rescaled to the rate.
 */
#include "dsp/filters/qvxcDiffint.h"

#include <algorithm>
#include <cmath>

template <typename T, int Q>
void qvxcDiffint<T, Q>::prepare(T sampleRate, T lowFrequency, T highFrequency)
{
    for (int ch = 0; ch < 2; ++ch) {
        m_previousInput[ch] = T(0);
        m_integrator[ch] = T(0);
    }
    m_highPass.clearHistory();
    m_highPass.setupHP(sampleRate, lowFrequency, T(0.5f));
    m_lowPass.clearHistory();
    m_lowPass.setupLP(sampleRate, std::min(highFrequency, T(0.49f) * sampleRate), T(0.7f));

    m_ratio = sampleRate / T(44100);
    m_inverseRatio = T(44100) / sampleRate;
    // At 88200 Hz the exponent is 0.5, so two steps decay as much as one at 44100 Hz.
    m_leak = std::pow(T(0.9997), m_inverseRatio);
    m_secondDecay = std::pow(T(0.999), m_inverseRatio);
    m_defaultLeak = m_leak;
}

template class qvxcDiffint<float, 0>;
template class qvxcDiffint<double, 1>;
