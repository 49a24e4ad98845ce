#include "dsp/dynamics/EnvelopeDetector.h"

#include <cmath>

namespace
{
// Computed in double for both engines so that the float engine stores the
// correctly rounded coefficient. A time or rate of zero gives exp(-inf) = 0.
// A negative or NaN product would give a coefficient of 1 or more (or NaN),
// with which the smoothing step diverges; it is taken as 0 as well, so the
// state simply follows its input.
double coefficientFor(double timeMs, double sampleRate)
{
    const double product = timeMs * sampleRate;
    if (!(product >= 0.0))
        return 0.0;
    return std::exp(-1000.0 / product);
}

constexpr double kMinimumTimeMs = 0.1;
}

template <typename T, int Q>
EnvelopeDetector<T, Q>::EnvelopeDetector(T timeMs, T sampleRate)
    : m_sampleRate(sampleRate), m_time(timeMs),
      m_coefficient(static_cast<T>(coefficientFor(timeMs, sampleRate)))
{
}

template <typename T, int Q>
void EnvelopeDetector<T, Q>::setTime(T timeMs)
{
    m_time = timeMs;
    updateCoefficient();
}

template <typename T, int Q>
T EnvelopeDetector<T, Q>::getTime() const
{
    return m_time;
}

template <typename T, int Q>
void EnvelopeDetector<T, Q>::setSampleRate(T sampleRate)
{
    m_sampleRate = sampleRate;
    updateCoefficient();
}

template <typename T, int Q>
T EnvelopeDetector<T, Q>::getSampleRate() const
{
    return m_sampleRate;
}

template <typename T, int Q>
void EnvelopeDetector<T, Q>::updateCoefficient()
{
    m_coefficient = static_cast<T>(coefficientFor(m_time, m_sampleRate));
}

template <typename T, int Q>
AttRelEnvelope<T, Q>::AttRelEnvelope(T attackMs, T releaseMs, T sampleRate)
    : m_attack(attackMs, sampleRate), m_release(releaseMs, sampleRate)
{
}

template <typename T, int Q>
void AttRelEnvelope<T, Q>::setAttack(T timeMs)
{
    // The floor does not catch NaN; the detector then falls back to coefficient 0.
    m_attack.setTime(timeMs <= static_cast<T>(kMinimumTimeMs) ? static_cast<T>(kMinimumTimeMs) : timeMs);
}

template <typename T, int Q>
T AttRelEnvelope<T, Q>::getAttack() const
{
    return m_attack.getTime();
}

template <typename T, int Q>
void AttRelEnvelope<T, Q>::setRelease(T timeMs)
{
    m_release.setTime(timeMs <= static_cast<T>(kMinimumTimeMs) ? static_cast<T>(kMinimumTimeMs) : timeMs);
}

template <typename T, int Q>
T AttRelEnvelope<T, Q>::getRelease() const
{
    return m_release.getTime();
}

template <typename T, int Q>
void AttRelEnvelope<T, Q>::setSampleRate(T sampleRate)
{
    m_attack.setSampleRate(sampleRate);
    m_release.setSampleRate(sampleRate);
}

template <typename T, int Q>
T AttRelEnvelope<T, Q>::getSampleRate() const
{
    return m_attack.getSampleRate();
}

template class EnvelopeDetector<float, 0>;
template class EnvelopeDetector<double, 1>;
template class AttRelEnvelope<float, 0>;
template class AttRelEnvelope<double, 1>;
