#include "dsp/modulation/qvxcVibrato.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "dsp/circuit/qvxcTubeTypes.h"
#include "dsp/filters/qvxSwitchWord.h"

static_assert(offsetof(qvxcTubeParams, clipLimit) == 80 && offsetof(qvxcTubeParams, normalizeGain) == 144,
              "the vibrato's tube set-up writes these record words");

template <typename T, int Q>
qvxcVibrato<T, Q>::qvxcVibrato()
    : m_length(0), m_writePos{}, m_phase{}, m_speed{T(1), T(1)}, m_speedFactor{T(1), T(1)},
      m_growth(T(1)), m_decay(T(1)), m_fixedSpeed(true), m_tubeMode(false), m_increment(0),
      m_depthScaled(0), m_rate(0), m_depthFactor(0),
      m_inputFilter(1, T(44100)), m_outputFilter(1, T(44100)), m_smoothFilter(1, T(44100)),
      m_stereoOffset(0), m_channelCount(0), m_sampleRate(T(44100)), m_settings{}, m_configured(false)
{
}

template <typename T, int Q>
bool qvxcVibrato<T, Q>::configure(T sampleRate, const qvxcVibratoSettings* settings)
{
    if (!settings || !qvxIsUsableSampleRate(sampleRate) || sampleRate < T(40))
        return false;

    m_sampleRate = sampleRate;
    m_length = int32_t(sampleRate / T(40));
    for (auto& line : m_buffer) {
        line.reset(); // the old line goes before the new one is taken
        line.reset(new T[m_length]());
    }
    for (int ch = 0; ch < 2; ++ch) {
        m_writePos[ch] = 0;
        m_phase[ch] = T(0);
    }
    std::memcpy(&m_settings, settings, sizeof m_settings);
    m_onset.prepare(sampleRate);
    m_stereoOffset = T(0);

    m_rate = T(0);
    m_increment = T(0);
    // stored floats are read as floats: a float denormal widened is no double denormal
    setRate(T(qvxSanitizedFloat(m_settings.rateHz))); // a refused rate leaves the oscillator standing
    m_depthScaled = T(qvxSanitizedFloat(m_settings.depth)) * T(0.03f);
    setDelay(T(qvxSanitizedFloat(m_settings.delay)));
    // the dynamic speed crawls until the first onset; a fixed one is full from the start
    for (int ch = 0; ch < 2; ++ch) {
        m_speedFactor[ch] = T(1);
        m_speed[ch] = m_fixedSpeed ? T(1) : kMinSpeed;
    }
    m_tubeMode = isSwitchOn(&m_settings.tubeSwitch);
    updateModulationTable();
    updateDepthFactor();
    m_decay = std::pow(T(0.9f), T(44100) / sampleRate);

    for (auto* filter : {&m_inputFilter, &m_outputFilter, &m_smoothFilter})
        filter->clearHistory();
    m_inputFilter.setupAntiAliasLP(sampleRate);
    m_outputFilter.setupAntiAliasLP(sampleRate);
    // the fade compares delays sample to sample, so it keeps a 44100 Hz time base
    m_motion.prepare(T(44100), T(220), T(8000));
    m_smoothFilter.setupLP(sampleRate, std::min(T(1000), T(0.49f) * sampleRate), T(0.5f));
    m_channelCount = 0;

    qvxcTubeParams tube;
    qvxcTubeTypes::loadTubeType(1, &tube);
    tube.clipLimit = 10.0f;
    tube.normalizeGain = QVX_SWITCH_ON;
    m_tube.prepare(T(float(sampleRate)), &tube);

    m_configured = true;
    return true;
}

template <typename T, int Q>
void qvxcVibrato<T, Q>::updateModulationTable()
{
    if (!m_tubeMode) {
        m_table.fill(T(1), T(0));
        return;
    }
    // Half a sine, damped as it goes, summed and stripped of its drift: a
    // cycle that leans to one side, as a tube-driven vibrato's swing does.
    const T h = T(0.012271846644580364f);
    T angle = T(0);
    T weight = T(1);
    T sum = T(0);
    T c[tableSize];
    for (int j = 0; j < tableSize; ++j) {
        sum += -std::sin(angle) * weight;
        c[j] = sum;
        angle += h;
        weight *= T(0.98f);
    }
    const T total = c[tableSize - 1];
    T peak = T(0);
    for (int j = 0; j < tableSize; ++j) {
        c[j] = c[j] - T(j) * total / T(tableSize);
        peak = std::max(peak, std::fabs(c[j]));
    }
    const T scale = T(1) / peak;
    for (int j = 0; j < tableSize; ++j)
        m_table.m_table[j] = c[j] * scale;
}

template <typename T, int Q>
void qvxcVibrato<T, Q>::restart(int32_t channelCount, T stereoOffset)
{
    // clamped (NaN to 0) so that channel 1's phase stays inside the table
    m_stereoOffset = stereoOffset > T(0) ? std::min(stereoOffset, T(1)) : T(0);
    m_channelCount = channelCount;
    m_phase[0] = T(0);
    m_phase[1] = m_stereoOffset * T(tableSize) * T(0.5f) + m_phase[0];
    for (int ch = 0; ch < 2; ++ch) {
        m_writePos[ch] = 0;
        if (m_buffer[ch])
            std::fill(m_buffer[ch].get(), m_buffer[ch].get() + m_length, T(0));
    }
    updateModulationTable();
}

template <typename T, int Q>
bool qvxcVibrato<T, Q>::setRate(T hz)
{
    hz = qvxSanitizedFloat(hz);
    if (T(0.5f) * hz + T(1) == T(0))
        return false;
    m_rate = hz;
    m_increment = qvxBoundedIncrement(hz * T(tableSize) / m_sampleRate, T(tableSize));
    updateDepthFactor();
    return true;
}

template <typename T, int Q>
void qvxcVibrato<T, Q>::setDepth(T depth)
{
    m_depthScaled = qvxSanitizedFloat(depth) * T(0.03f);
    updateDepthFactor();
}

template <typename T, int Q>
void qvxcVibrato<T, Q>::setDelay(T delay)
{
    delay = qvxSanitizedFloat(delay);
    m_growth = std::pow(T(1.0001f), (T(11) - delay) * T(0.5f) * T(44100) / m_sampleRate);
    m_fixedSpeed = delay < T(0.01f);
}

template <typename T, int Q>
void qvxcVibrato<T, Q>::setTubeMode(bool on)
{
    m_tubeMode = on;
    updateModulationTable();
    updateDepthFactor();
}

template <typename T, int Q>
void qvxcVibrato<T, Q>::updateDepthFactor()
{
    const T f = T(2) * m_depthScaled / (T(0.5f) * m_rate + T(1)) * (m_tubeMode ? T(2) : T(1));
    // Held in 0 .. 1 (NaN to 0): outside it the delay would leave the line,
    // as a negative depth or a rate below -2 Hz would make it.
    m_depthFactor = f > T(0) ? std::min(f, T(1)) : T(0);
}

template class qvxcVibrato<float, 0>;
template class qvxcVibrato<double, 1>;
