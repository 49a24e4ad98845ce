#include "CorvaneTrion/modules/modulation/delay.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

namespace {

// The controls' ranges: a tap level is its knob's 0 .. 10 over ten. A
// damaged record's mix of 3.6e21 weighed the taps far above the whole.
constexpr float kMaxMix = 100.0f;
constexpr float kMaxTapLevel = 1.0f;
constexpr float kMaxDepth = 10.0f;

}  // namespace

template <typename T, int Q>
int64_t delay<T, Q>::steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

template <typename T, int Q>
delay<T, Q>::delay(qvxcGenericNative<T, Q>* engine) : qvxcModuleFrame<T, Q, delayPreset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void delay<T, Q>::writeDefaults()
{
    delayPreset& s = this->m_state;
    s.feedback = 3.0f;
    s.delayTime = 300.0f;
    s.depth = 1.5f;
    s.mix = 25.0f;
    // Each later tap a quarter as loud, an octave darker and thinner by a fifth.
    const int32_t taps = std::min(getTapCount(), int32_t(kMaxTaps));
    for (int32_t t = 0; t <= taps; ++t) {
        s.tapLevel[t] = std::pow(4.0f, -float(t));
        s.tapFilter1[t].frequency = 16000.0f * std::pow(2.0f, -float(t));
        s.tapFilter2[t].frequency = 40.0f * std::pow(1.5f, float(t));
        for (qvxcGenfilterSettings* f : {&s.tapFilter1[t], &s.tapFilter2[t]}) {
            f->bandGainDb = 0.0f;
            f->q = 0.7f;
            f->gainDb = 0.0f;
        }
        s.tapFilter1[t].type = 4;  // low pass
        s.tapFilter2[t].type = 5;  // high pass
    }
}

template <typename T, int Q>
void delay<T, Q>::setDelayTime(T ms)
{
    // Clamped before it becomes a count: NaN, huge and negative times would
    // not convert. setDelay holds it in 1..length.
    const T d = std::trunc(ms * m_sampleRate / T(1000));
    const int32_t samples = d > T(0) ? int32_t(std::min(d, T(1 << 30))) : 0;
    m_delaySamples = samples;
    for (int32_t t = 0; t < m_tapCount; ++t) {
        m_lines[t].setDelay(samples);
        m_lines[kMaxTaps + t].setDelay(samples);
    }
}

template <typename T, int Q>
int64_t delay<T, Q>::getTailSamples()
{
    // A line holds at most a second; the tap filters ring a little longer.
    const double line = double(std::clamp(m_delaySamples, int32_t(0), int32_t(std::fabs(m_sampleRate))));
    return this->feedbackTail(line * double(m_tapCount), double(m_feedbackGain), 30.0 * double(m_sampleRate)) +
        int64_t(0.05 * double(m_sampleRate));
}

template <typename T, int Q>
const typename delay<T, Q>::Binding delay<T, Q>::kBindings[] = {
    {.id = delayIds::kMix, .number = delay::mixWord, .derive = &delay::mixChanged},
    {.id = delayIds::kFeedback, .number = delay::feedbackWord, .derive = &delay::feedbackChanged},
    {.id = delayIds::kDepth, .number = delay::depthWord, .derive = &delay::depthChanged},
    {.id = delayIds::kDelay, .number = delay::delayTimeWord, .derive = &delay::delayTimeChanged},
    delay::tapRow(delayIds::kDirectTap, 0),
    delay::tapRow(delayIds::kTap1, 1),
    delay::tapRow(delayIds::kTap2, 2),
    delay::tapRow(delayIds::kTap3, 3),
};

template <typename T, int Q>
std::span<const typename delay<T, Q>::Binding> delay<T, Q>::bindings()
{
    const int32_t taps = std::clamp(getTapCount(), int32_t(0), int32_t(kMaxTaps));
    return std::span<const Binding>(kBindings).first(size_t(kSettingRows + taps));
}

// A tap tempo is an action: nothing is stored, and it always reads as on.
template <typename T, int Q>
bool delay<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    if (id == delayIds::kTapTempo) {
        tapTempo();
        return true;
    }
    return qvxSetBound(*this, this->m_state, bindings(), id, f, i, b);
}

template <typename T, int Q>
bool delay<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    if (id == delayIds::kTapTempo) {
        *b = true;
        return true;
    }
    return qvxGetBound(this->m_state, bindings(), id, f, i, b);
}

template <typename T, int Q>
void delay<T, Q>::mixChanged(int32_t)
{
    m_wetGain = T(qvxStoredInRange(qvxSanitizedFloat(this->m_state.mix), 0.0f, kMaxMix)) * T(0.01f);
    m_dryGain = T(1) - m_wetGain;
}

template <typename T, int Q>
void delay<T, Q>::feedbackChanged(int32_t)
{
    // held to the control's 0..10 as a feedback amount: beyond it the loop runs away
    m_feedbackGain = T(this->feedbackAmount(qvxSanitizedFloat(this->m_state.feedback))) * T(0.1f);
}

template <typename T, int Q>
void delay<T, Q>::depthChanged(int32_t)
{
    // Half the wobble a prepare gives for the same value (0.015 against
    // 0.03 per unit) until the next prepare; programs sound as they were
    // made, so the difference is kept.
    const T v = T(qvxStoredInRange(qvxSanitizedFloat(this->m_state.depth), 0.0f, kMaxDepth));
    for (int32_t t = 0; t < m_tapCount; ++t)
        m_modulation[t].setDepth(v * T(0.5f));
}

template <typename T, int Q>
void delay<T, Q>::delayTimeChanged(int32_t)
{
    setDelayTime(T(qvxSanitizedFloat(this->m_state.delayTime)));
}

template <typename T, int Q>
void delay<T, Q>::tapLevelChanged(int32_t tap)
{
    m_tapGain[tap] = T(qvxStoredInRange(this->m_state.tapLevel[tap], 0.0f, kMaxTapLevel));
}

template <typename T, int Q>
void delay<T, Q>::tapTempo()
{
    // A steady clock: a wall clock set back between two taps made the
    // interval negative and collapsed the delay to one sample.
    const int64_t now = m_clock();
    const int64_t interval = now - m_lastTapTime;
    if (m_tapSeen && interval > 0 && interval < 1000) {
        this->setParameterFloat(delayIds::kDelay,
                                float(0.5 * double(interval)) + 0.5f * qvxSanitizedFloat(this->m_state.delayTime));
        this->refreshGUI();
    }
    m_lastTapTime = now;
    m_tapSeen = true;
}

template <typename T, int Q>
void delay<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "delay", "OnPrepare"));
    delayPreset& s = this->m_state;
    const T rate = this->getSampleRate();
    m_tapCount = std::clamp(getTapCount(), int32_t(1), int32_t(kMaxTaps));
    m_feedbackMemory[0] = m_feedbackMemory[1] = T(0);
    m_lastTapTime = 0;
    m_tapSeen = false;
    m_sampleRate = rate;
    this->setParameterFloat(delayIds::kFeedback, qvxSanitizedFloat(s.feedback));
    this->setParameterFloat(delayIds::kMix, qvxSanitizedFloat(s.mix));
    for (int32_t t = 0; t <= m_tapCount; ++t) {
        m_tapGain[t] = T(qvxStoredInRange(s.tapLevel[t], 0.0f, kMaxTapLevel));
        m_filter1[t].clearHistory();
        m_filter1[t].m_sampleRate = rate;
        m_filter1[t].applySettings(&s.tapFilter1[t]);
        m_filter2[t].clearHistory();
        m_filter2[t].m_sampleRate = rate;
        m_filter2[t].applySettings(&s.tapFilter2[t]);
    }
    // The wobble runs at one rate for every tap; fewer taps, a slower wobble.
    qvxcVibratoSettings wobble{};
    wobble.rateHz = 0.071f * float(m_tapCount) + 1.2f;
    wobble.depth = qvxStoredInRange(s.depth, 0.0f, kMaxDepth);
    for (int32_t t = 0; t < m_tapCount; ++t) {
        m_lines[t].setLength(int32_t(std::fabs(std::trunc(rate))));
        m_lines[kMaxTaps + t].setLength(int32_t(std::fabs(std::trunc(rate))));
        m_modulation[t].configure(rate, &wobble);
    }
    setDelayTime(T(qvxSanitizedFloat(s.delayTime)));
}

template <typename T, int Q>
void delay<T, Q>::OnUnprepare()
{
    for (qvxcDelayline<T, Q>& line : m_lines)
        line.setLength(0);
    // The wobbles' lines too: unconfigured, they keep the block from running
    // until the next prepare configures them again.
    for (qvxcVibrato<T, Q>& wobble : m_modulation) {
        for (auto& line : wobble.m_buffer)
            line.reset();
        wobble.m_configured = false;
    }
}

// The lines' read and write positions stay: emptied, they delay as set.
template <typename T, int Q>
void delay<T, Q>::OnRest()
{
    qvxRest(m_lines, m_modulation, m_filter1, m_filter2);
    m_feedbackMemory[0] = m_feedbackMemory[1] = T(0);
}

template <typename T, int Q>
void delay<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void delay<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    const int32_t taps = m_tapCount;
    for (int32_t t = 0; t < taps; ++t) {
        // a line the rate refused leaves the signal as it is
        if (!m_modulation[t].m_configured)
            return;
    }
    const int32_t channels = std::min(channelCount, int32_t(2));
    const T spread = T(0.5f) * T(qvxStoredInRange(this->m_state.depth, 0.0f, kMaxDepth));
    for (int32_t t = 0; t < taps; ++t)
        if (m_modulation[t].m_channelCount != channels)
            m_modulation[t].restart(channels, spread);

    for (int c = 0; c < channels; ++c) {
        T* x = buffers[c].data();
        qvxcDelayline<T, Q>* lines = m_lines + kMaxTaps * c;
        for (int32_t i = 0; i < count; ++i) {
            T a[kMaxTaps + 1];
            a[0] = x[i] + m_feedbackMemory[c];
            for (int32_t t = 0; t < taps; ++t)
                a[t + 1] = lines[t].process(a[t]);
            // the chain goes on from the unmodulated taps
            for (int32_t t = 0; t < taps; ++t)
                a[t + 1] = m_modulation[t].processSteady(a[t + 1], c);
            a[taps] *= m_feedbackGain;
            m_feedbackMemory[c] = a[taps];
            T wet = T(0);
            for (int32_t t = 0; t <= taps; ++t)
                wet += m_filter2[t].runSecondOrder(m_filter1[t].runSecondOrder(a[t] * m_tapGain[t], c), c);
            x[i] = wet * m_wetGain + x[i] * m_dryGain;
        }
    }
}

template <typename T, int Q>
int32_t delay<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    static const char* const labels[kMaxTaps][2] = {
        {"Direct tap filter (1st)", "Direct tap filter (2nd)"},
        {"Tap 1 filter (1st)", "Tap 1 filter (2nd)"},
        {"Tap 2 filter (1st)", "Tap 2 filter (2nd)"},
        {"Tap 3 filter (1st)", "Tap 3 filter (2nd)"},
    };
    delayPreset& s = this->m_state;
    for (int32_t t = 0; t < std::min(getTapCount(), int32_t(kMaxTaps)); ++t) {
        board->addGenfilter(&s.tapFilter1[t], &m_filter1[t], 1, labels[t][0], 0);
        board->addGenfilter(&s.tapFilter2[t], &m_filter2[t], 1, labels[t][1], 0);
        board->m_column += 1;
    }
    return 1;
}

void delay_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("delay", delay, 5);
}

template class delay<float, 0>;
template class delay<double, 1>;
