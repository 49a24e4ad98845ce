#include "dsp/modulation/qvxcTremolo.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "dsp/circuit/qvxcTubeTypes.h"
#include "dsp/filters/qvxSwitchWord.h"

static_assert(offsetof(qvxcTubeParams, couplingHz) == 24 && offsetof(qvxcTubeParams, dynamicBiasAmount) == 72 &&
                  offsetof(qvxcTubeParams, clipLimit) == 80 && offsetof(qvxcTubeParams, cathodeResistor) == 88 &&
                  offsetof(qvxcTubeParams, cathodeCapacitor) == 92 &&
                  offsetof(qvxcTubeParams, gridResistor) == 112 &&
                  offsetof(qvxcTubeParams, cathodeUnbypassed) == 124 &&
                  offsetof(qvxcTubeParams, normalizeGain) == 144,
              "the tremolo's tube set-up writes these record words");

template <typename T, int Q>
qvxcTremolo<T, Q>::qvxcTremolo()
    : m_sampleRate(T(44100)), m_phase{}, m_master{}, m_increment(0), m_speedUp(T(1.1f)),
      m_speedDown(T(1.1f)), m_upperTurn(64), m_lowerTurn(192), m_channels(0), m_tubeMode(false),
      m_highPass(1, T(44100))
{
    std::memset(&m_params, 0, sizeof m_params);
}

template <typename T, int Q>
bool qvxcTremolo<T, Q>::prepare(T sampleRate, const qvxcTremoloParams* params)
{
    if (!params || !qvxIsUsableSampleRate(sampleRate))
        return false;

    m_sampleRate = sampleRate;
    for (int ch = 0; ch < 2; ++ch) {
        m_phase[ch] = T(0);
        m_master[ch] = T(0);
    }
    std::memcpy(&m_params, params, sizeof m_params);
    m_upperTurn = T(64);
    m_lowerTurn = T(192);
    m_channels = 0;
    m_highPass.setupHP(sampleRate, std::min(T(60), T(0.49f) * sampleRate), T(0.5f));

    // A triode with a light, fully bypassed cathode and a 60 Hz coupling, so
    // that the shift of its operating point moves its gain and little else.
    qvxcTubeParams tube;
    qvxcTubeTypes::loadTubeType(1, &tube);
    tube.couplingHz = 60.0f;
    tube.dynamicBiasAmount = 0.0f;
    tube.clipLimit = 10.0f;
    tube.cathodeResistor = 1.0f;
    tube.cathodeCapacitor = 25.0f;
    tube.gridResistor = 5.0f;
    tube.cathodeUnbypassed = QVX_SWITCH_ON;
    tube.normalizeGain = QVX_SWITCH_ON;
    m_tube.prepare(T(float(sampleRate)), &tube);

    // stored floats are read as floats: a float denormal widened is no double denormal
    setRate(T(qvxSanitizedFloat(m_params.rateHz)));
    fillTable(T(qvxSanitizedFloat(m_params.depth)) * T(0.1f));
    setSpeedUp(T(qvxSanitizedFloat(m_params.speedUp)));
    setSpeedDown(T(qvxSanitizedFloat(m_params.speedDown)));
    m_tubeMode = isSwitchOn(&m_params.tubeSwitch);
    return true;
}

template <typename T, int Q>
int qvxcTremolo<T, Q>::syncChannels(int channels)
{
    if (channels != m_channels) {
        m_channels = channels;
        m_phase[1] = m_phase[0];
        m_master[1] = m_master[0];
    }
    return channels;
}

template <typename T, int Q>
void qvxcTremolo<T, Q>::setRate(T hz)
{
    // owners pass sanitised values; sanitising again changes none of them
    m_increment = qvxBoundedIncrement(qvxSanitizedFloat(hz) * T(tableSize) / m_sampleRate, T(tableSize));
}

template <typename T, int Q>
void qvxcTremolo<T, Q>::setDepth(T d)
{
    fillTable(qvxSanitizedFloat(d));
}

template <typename T, int Q>
void qvxcTremolo<T, Q>::setSpeedUp(T value)
{
    m_speedUp = qvxSanitizedFloat(value) + T(1.1f);
}

template <typename T, int Q>
void qvxcTremolo<T, Q>::setSpeedDown(T value)
{
    m_speedDown = qvxSanitizedFloat(value) + T(1.1f);
}

template <typename T, int Q>
void qvxcTremolo<T, Q>::setTubeMode(bool on)
{
    m_tubeMode = on;
}

template <typename T, int Q>
void qvxcTremolo<T, Q>::fillTable(T d)
{
    // Held to the factor the depth controls reach: a damaged record's depth
    // of 4e12 made the swing a gain of a hundred billion at its trough.
    const T depth = std::clamp(d, T(0), T(1));
    m_table.fill(T(1), T(0));
    for (T& g : m_table.m_table)
        g = T(1) - depth * (T(1) - T(0.5) * (T(1) + g));
}

template class qvxcTremolo<float, 0>;
template class qvxcTremolo<double, 1>;
