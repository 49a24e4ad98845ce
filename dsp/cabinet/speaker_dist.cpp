/*
 * Samples two distortion curves into lookup tables and designs the filters around them. Both
 * set-ups write the same four curve members, which transfer reads while a table is filled; the
 * audio path then uses only the tables, so the second set-up may overwrite what the first left.
 * The take methods swap in a table filled elsewhere and repeat just the filter design.
 */
#include "dsp/cabinet/speaker_dist.h"

#include <cmath>

#include "base/core/qvxSampleUtil.h"

namespace {
// Below this an amount leaves its curve straight (negative amounts too).
constexpr float kBypassBelow = 0.03f;
}

template <typename T, int Q>
T speaker_dist<T, Q>::transfer(T x)
{
    // The table is still filled, with a straight line, because the audio path looks it up whatever
    // the amount.
    if (m_bypass)
        return x;
    const long double k = m_curveScale;
    const long double g = m_curveGain;
    if (m_logCurve)
        return T(g * std::log(k * (long double)x + 1.0L));
    return T(g * std::atan(k * (long double)x));
}

template <typename T, int Q>
void speaker_dist<T, Q>::setLogStage(T sampleRate, const speaker_distParams* params)
{
    const float a = qvxSanitizedFloat(params->logAmount);
    m_logCurve = true;
    m_bypass = a < kBypassBelow;
    m_curveScale = T(3) * T(a);
    m_curveGain = T(2.71) / (T(3) * T(a) + T(1));
    // The curve members must be set by now, as the filling calls transfer. Amount 1 gives k = 3
    // and g = 2.71 / 4, so x = 1 becomes about 0.94.
    m_logTable.fillTable(T(0), T(2), this, 0);
    m_first.prepare(T(2) * sampleRate, T(60), T(15000));
    commonTail(sampleRate);
}

template <typename T, int Q>
void speaker_dist<T, Q>::setAtanStage(T sampleRate, const speaker_distParams* params)
{
    const float b = qvxSanitizedFloat(params->atanAmount);
    m_logCurve = false;
    m_bypass = b < kBypassBelow;
    m_curveScale = T(b) * T(0.5) * T(0.01);
    m_curveGain = T(100) / (T(30) * m_curveScale + T(0.2));
    m_atanTable.fillTable(T(0), T(100), this, 0);
    m_second.prepare(T(2) * sampleRate, T(60), T(15000));
    commonTail(sampleRate);
}

template <typename T, int Q>
void speaker_dist<T, Q>::takeLogStage(T sampleRate, speaker_dist& staged)
{
    // staged must last have run setLogStage, since its curve members describe only its latest
    // set-up.
    takeCurve(staged);
    m_logTable.swapWith(staged.m_logTable);
    m_first.prepare(T(2) * sampleRate, T(60), T(15000));
    commonTail(sampleRate);
}

template <typename T, int Q>
void speaker_dist<T, Q>::takeAtanStage(T sampleRate, speaker_dist& staged)
{
    takeCurve(staged);
    m_atanTable.swapWith(staged.m_atanTable);
    m_second.prepare(T(2) * sampleRate, T(60), T(15000));
    commonTail(sampleRate);
}

template <typename T, int Q>
void speaker_dist<T, Q>::takeCurve(const speaker_dist& staged)
{
    m_logCurve = staged.m_logCurve;
    m_bypass = staged.m_bypass;
    m_curveScale = staged.m_curveScale;
    m_curveGain = staged.m_curveGain;
}

// The resampling filters are designed for the owner's rate and run twice per
// sample; their histories survive a set-up, the oversampling midpoint not.
template <typename T, int Q>
void speaker_dist<T, Q>::commonTail(T sampleRate)
{
    // The first midpoint after a set-up averages with silence: an input of 0.8 gives 0.4.
    m_previousInput[0] = T(0);
    m_previousInput[1] = T(0);
    m_upFilter.setupLP(sampleRate, T(0.5) * sampleRate, T(0.7f));
    m_downFilter.setupLP(sampleRate, T(0.5) * sampleRate * T(0.75), T(0.7f));
}

template class speaker_dist<float, 0>;
template class speaker_dist<double, 1>;
