/*
 * Holds the settings and running state of a compressor built on the attack/release envelope, with
 * a mean-square variant layered on top. Setters only store values or pass them to the detectors,
 * so nothing here processes samples. Each layer's sample-rate change and reset runs its base's
 * version first, then handles its own addition.
 */
#include "dsp/dynamics/qvxCompressorRMS.h"

template <typename T, int Q>
SimpleComp<T, Q>::SimpleComp()
    : AttRelEnvelope<T, Q>(T(10), T(100), T(44100)), m_threshold(0), m_ratioFactor(1), m_envelope(kBias)
{
}

template <typename T, int Q>
void SimpleComp<T, Q>::setThreshold(T thresholdDb)
{
    m_threshold = thresholdDb;
}

template <typename T, int Q>
void SimpleComp<T, Q>::setRatio(T ratioFactor)
{
    m_ratioFactor = ratioFactor;
}

template <typename T, int Q>
T SimpleComp<T, Q>::getThreshold() const
{
    return m_threshold;
}

template <typename T, int Q>
T SimpleComp<T, Q>::getRatio() const
{
    return m_ratioFactor;
}

template <typename T, int Q>
void SimpleComp<T, Q>::resetState()
{
    // Only the running state restarts; threshold, ratio factor and time constants survive a reset.
    m_envelope = kBias;
}

template <typename T, int Q>
SimpleCompRms<T, Q>::SimpleCompRms() : m_window(T(5), T(44100)), m_meanSquare(SimpleComp<T, Q>::kBias)
{
}

template <typename T, int Q>
void SimpleCompRms<T, Q>::setSampleRate(T sampleRate)
{
    // The base call reaches only the attack and release detectors; without the next one the window
    // would keep a coefficient for the old rate.
    AttRelEnvelope<T, Q>::setSampleRate(sampleRate);
    m_window.setSampleRate(sampleRate);
}

template <typename T, int Q>
void SimpleCompRms<T, Q>::resetState()
{
    SimpleComp<T, Q>::resetState();
    m_meanSquare = SimpleComp<T, Q>::kBias;
}

template <typename T, int Q>
void SimpleCompRms<T, Q>::setWindow(T timeMs)
{
    m_window.setTime(timeMs);
}

template <typename T, int Q>
T SimpleCompRms<T, Q>::getWindow() const
{
    return m_window.getTime();
}

// The member bodies above are visible only in this source file, so any other type and Q pairing
// needs its own line here to link.
template class SimpleComp<float, 0>;
template class SimpleComp<double, 1>;
template class SimpleCompRms<float, 0>;
template class SimpleCompRms<double, 1>;
template class qvxCompressorRMS<float, 0>;
template class qvxCompressorRMS<double, 1>;
