/*
 * Delays the left and right channels by separate times of up to 150 ms, with a level for each and
 * an optional loss of treble and loudness that grows with the delay. The output is the delayed
 * signal alone, with no dry share and no feedback. Parameter changes write the stored record
 * through a table row, whose step derives line position, gain or filter corner; the audio loop
 * reads only those derived values. OnPrepare sizes the lines and sets up the filters before it
 * replays the record, since the delay step depends on both.
 */
#include "CorvaneTrion/modules/effects/stereo_delay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "CorvaneTrion/modules/parts/stompFilterHistory.h"
#include "CorvaneTrion/modules/parts/stompLevel.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

namespace {

// The level is held to its panel's 24 dB either way (the silence level stays
// silence): a damaged record's level, held only at +96 dB, sounded far
// beyond anything the control gives.
constexpr float kMaxLevelDb = 24.0f;

// Sets the size of both lines, 7200 samples at 48 kHz, and so the longest delay that can be
// played.
constexpr float kMaxSeconds = 0.15f;
// The corner at zero delay; delayChanged scales it by the distance factor.
constexpr float kAmbianceHz = 15000.0f;
// Per millisecond of delay: about -0.26 dB of level, and the same factor on
// the low pass's corner.
constexpr float kDistance = 0.03f;

}  // namespace

template <typename T, int Q>
stereo_delay<T, Q>::stereo_delay(qvxcGenericNative<T, Q>* engine) : qvxcModuleCore<T, Q>(engine)
{
    OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
int32_t stereo_delay<T, Q>::OnSetPreset(const uint8_t* data, int32_t length)
{
    stereo_delayPreset& s = m_state;
    if (data) {
        // A short record replaces only its leading bytes and the other fields keep their values, a
        // long one is cut, and a negative length copies nothing. Only the record changes here:
        // gains and positions follow when the setters next run.
        const size_t n = size_t(std::clamp(length, int32_t(0), int32_t(sizeof(stereo_delayPreset))));
        std::memcpy(static_cast<void*>(&s), data, n);
        return 1;
    }
    s.level[0] = s.level[1] = 0.0f;
    s.delay[0] = s.delay[1] = 0.0f;
    s.ambiance = QVX_SWITCH_ON;
    return 1;
}

template <typename T, int Q>
uint8_t* stereo_delay<T, Q>::OnGetPreset()
{
    // Allocated with new[] and not kept here, so the caller must release it with delete[].
    uint8_t* copy = new uint8_t[sizeof(stereo_delayPreset)];
    std::memcpy(copy, static_cast<const void*>(&m_state), sizeof(stereo_delayPreset));
    return copy;
}

// Before the first prepare the lines are empty: the line keeps no position
// then (the prepare places it from the record), the rest is set as always.
template <typename T, int Q>
void stereo_delay<T, Q>::delayChanged(int32_t side)
{
    const double v = double(qvxSanitizedFloat(m_state.delay[side]));
    // clamped in double first, so no value becomes an out-of-range integer
    const double samples =
        std::clamp(std::trunc(v * double(0.001f) * double(this->getSampleRate())), 0.0, double(m_line[side].m_length));
    // For 20 ms at 48 kHz this is 960 samples. A negative delay ends at 0, and one beyond the line
    // stops at its length.
    m_line[side].setDelay(int32_t(samples));
    // a negative delay raises the level; like the levels, by no more than 96 dB
    m_damping[side] = std::exp(std::min(T(-kDistance) * T(v), T(96) / T(8.656f)));
    // One factor serves both level and corner: 20 ms gives exp(-0.6), about 0.549, so the signal
    // drops by some 5.2 dB and the corner falls to about 8.2 kHz.
    m_ambiance[side].setFrequency(T(kAmbianceHz) * m_damping[side]);
}

template <typename T, int Q>
void stereo_delay<T, Q>::levelChanged(int32_t side)
{
    // The decibels are converted here, once for each change, so the sample loop only multiplies.
    m_levelGain[side] = stompLevel(T(qvxStoredLevelInRange(m_state.level[side], -kMaxLevelDb, kMaxLevelDb)));
}

template <typename T, int Q>
void stereo_delay<T, Q>::ambianceChanged(int32_t)
{
    // Any stored value other than QVX_SWITCH_ON counts as off.
    m_ambianceOn = m_state.ambiance == QVX_SWITCH_ON;
}

template <typename T, int Q>
const auto& stereo_delay<T, Q>::bindingTable()
{
    // The part is the side, 0 for left and 1 for right. It picks the array element in the record
    // and is handed to the step, so both sides share one function.
    static constexpr qvxBinding<stereo_delay<T, Q>, stereo_delayPreset> rows[] = {
        {.id = stereo_delayIds::kDelayLeft, .part = 0, .number = delayWord, .derive = &stereo_delay::delayChanged},
        {.id = stereo_delayIds::kDelayRight, .part = 1, .number = delayWord, .derive = &stereo_delay::delayChanged},
        {.id = stereo_delayIds::kLevelLeft, .part = 0, .number = levelWord, .derive = &stereo_delay::levelChanged},
        {.id = stereo_delayIds::kLevelRight, .part = 1, .number = levelWord, .derive = &stereo_delay::levelChanged},
        {.id = stereo_delayIds::kAmbiance, .onOff = ambianceWord, .derive = &stereo_delay::ambianceChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool stereo_delay<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool stereo_delay<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void stereo_delay<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "stereo_delay", "OnPrepare"));
    const T r = T(this->getSampleRate());
    // Comes before the delay setters: delayChanged clamps to the line's length, and an empty line
    // would turn every delay into 0.
    for (qvxcDelayline<T, Q>& line : m_line)
        line.setLength(int32_t(double(r) * double(kMaxSeconds)));
    for (qvxcGenfilter<T, Q>& f : m_ambiance) {
        // Also before the delay setters, which move the corner from here; run after them, this
        // would put it back at 15 kHz.
        f.setupLP(r, T(kAmbianceHz), T(0.5f));
        stompClearNonFiniteHistory(f);
    }
    // Needed even when the record has not changed, because the positions are in samples: 20 ms is
    // 960 at 48 kHz but 882 at 44.1 kHz.
    this->setParameterFloat(stereo_delayIds::kDelayLeft, qvxSanitizedFloat(m_state.delay[0]));
    this->setParameterFloat(stereo_delayIds::kDelayRight, qvxSanitizedFloat(m_state.delay[1]));
    this->setParameterFloat(stereo_delayIds::kLevelLeft, qvxSanitizedFloat(m_state.level[0]));
    this->setParameterFloat(stereo_delayIds::kLevelRight, qvxSanitizedFloat(m_state.level[1]));
    this->setParameterBool(stereo_delayIds::kAmbiance, m_state.ambiance == QVX_SWITCH_ON);
}

template <typename T, int Q>
void stereo_delay<T, Q>::OnUnprepare()
{
    for (qvxcDelayline<T, Q>& line : m_line)
        line.setLength(0);
}

// Counts the whole length of the longer line, not the delay in use, so the answer does not move
// with the knobs. Lines of 7200 samples give 7264.
template <typename T, int Q>
int64_t stereo_delay<T, Q>::getTailSamples()
{
    // The ambiance filter is first order: a few samples more.
    return int64_t(std::max({m_line[0].m_length, m_line[1].m_length, int32_t(0)})) + 64;
}

template <typename T, int Q>
void stereo_delay<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void stereo_delay<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        T* x = buffers[c].data();
        qvxcDelayline<T, Q>& line = m_line[c];
        const T level = m_levelGain[c];
        // The level is applied on the way into the line, so a change is heard only after the
        // delay, and sound already in the line keeps its old gain.
        for (int32_t i = 0; i < count; ++i)
            x[i] = line.process(x[i] * level);
        // Skips the damping gain along with the filter, so the switch changes the loudness of a
        // delayed side as well as its tone.
        if (!m_ambianceOn)
            continue;
        qvxcGenfilter<T, Q>& filter = m_ambiance[c];
        const T damping = m_damping[c];
        for (int32_t i = 0; i < count; ++i)
            x[i] = filter.runFirstOrder(x[i], c) * damping;
    }
}

void stereo_delay_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("stereo_delay", stereo_delay, 1);
}

// As the member templates are defined in this source, each pair of T and Q in use has to be
// instantiated here.
template class stereo_delay<float, 0>;
template class stereo_delay<double, 1>;
