#pragma once
// qvxcDiffint: per-channel differentiator and leaky integrator, normalised to a
// 44100 Hz time base so owners get the same curves at every rate, plus a
// high-pass and a low-pass filter prepared for a band. The steps don't run the
// filters; owners use them (or their coefficients) as they need.
//   differentiate: d = (x - previous x) x ratio,   ratio = fs / 44100
//   integrate:     s = (x + s) x decay,             decays given per sample at 44100 Hz

#include "dsp/filters/qvxcGenfilter.h"

template <typename T, int Q>
class qvxcDiffint
{
public:
    qvxcDiffint() = default;
    virtual ~qvxcDiffint() = default;

    // Clears the memories and the filters' histories and sets both up for the rate.
    void prepare(T sampleRate, T lowFrequency, T highFrequency);

    T differentiate(T x, int channel)
    {
        const T d = (x - m_previousInput[channel]) * m_ratio;
        m_previousInput[channel] = x;
        return d;
    }

    // decay: m_leak or m_secondDecay, as the owner chooses
    T integrate(T x, int channel, T decay)
    {
        m_integrator[channel] = (x + m_integrator[channel]) * decay;
        return m_integrator[channel];
    }

    T m_previousInput[2] = {}; // differentiator memory per channel
    T m_integrator[2] = {};    // integrator memory per channel
    T m_ratio = T(1);          // sampleRate / 44100
    T m_inverseRatio = T(1);   // 44100 / sampleRate
    T m_leak = T(1);           // 0.9997^(44100 / sampleRate); owners may overwrite it
    T m_secondDecay = T(1);    // 0.999^(44100 / sampleRate)
    T m_defaultLeak = T(1);    // 0.9997^(44100 / sampleRate), kept when an owner overwrites m_leak
    qvxcGenfilter<T, Q> m_highPass;
    qvxcGenfilter<T, Q> m_lowPass;
};

extern template class qvxcDiffint<float, 0>;
extern template class qvxcDiffint<double, 1>;
