#include "CorvaneTrion/modules/effects/fx_02.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CorvaneTrion/modules/effects/reverbLine.h"
#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "CorvaneTrion/modules/parts/stompFilterHistory.h"
#include "CorvaneTrion/modules/parts/stompFilterRecord.h"
#include "CorvaneTrion/modules/parts/stompLevel.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

namespace {

// The "Delay" knob's range. A damaged record's pre-delay of minutes sized
// lines far past anything the knob sets; the line is built from the stored
// value taken into that range (the record keeps what it holds).
constexpr float kMaxPreDelayMs = 100.0f;

// The knob's 0 .. 10 gives a loop gain of 0 .. 1. A damaged record beyond
// that would make the echo grow without end, so the gain is held to the
// knob's ends in size.
template <typename T>
T echoFeedbackGain(T knob)
{
    return std::clamp(knob * T(0.1), T(-1), T(1));
}

}  // namespace

template <typename T, int Q>
fx_02<T, Q>::fx_02(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleCore<T, Q>(engine),
      m_colour{qvxcGenfilter<T, Q>(1, T(44100)), qvxcGenfilter<T, Q>(1, T(44100)), qvxcGenfilter<T, Q>(1, T(44100))},
      m_echoFilter(1, T(44100))
{
    m_knobReplay.setKnobs({fx_02Ids::kReverbLength});
    OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
int32_t fx_02<T, Q>::OnSetPreset(const uint8_t* data, int32_t length)
{
    fx_02Preset& s = m_state;
    if (data) {
        const size_t n = size_t(std::clamp(length, int32_t(0), int32_t(sizeof(fx_02Preset))));
        std::memcpy(static_cast<void*>(&s), data, n);
        return 1;
    }
    s.lengthMs = 600.0f;
    s.amount = 5.0f;
    s.preDelayMs = 25.0f;
    stompSetFilterRecord(s.colour[0], 340.0f, 6.0f, 0.7f, 2);
    stompSetFilterRecord(s.colour[1], 1300.0f, -6.0f, 0.5f, 1);
    stompSetFilterRecord(s.colour[2], 3500.0f, 0.0f, 0.5f, 4);
    s.echoFeedback = 7.0f;
    s.echoDb = -18.0f;
    s.echoMs = 370.0f;
    stompSetFilterRecord(s.echoFilter, 2100.0f, 0.0f, 0.7f, 4);
    return 1;
}

template <typename T, int Q>
uint8_t* fx_02<T, Q>::OnGetPreset()
{
    uint8_t* copy = new uint8_t[sizeof(fx_02Preset)];
    std::memcpy(copy, static_cast<const void*>(&m_state), sizeof(fx_02Preset));
    return copy;
}

template <typename T, int Q>
bool fx_02<T, Q>::setParameter(int32_t id, float f, int32_t, bool)
{
    const T v = T(qvxSanitizedFloat(f));
    fx_02Preset& s = m_state;
    switch (id) {
    case fx_02Ids::kReverbLength:
        s.lengthMs = f;
        for (auto& c : m_channel)
            c.setReverbLength(v); // without taps yet only the feedback is kept
        return true;
    case fx_02Ids::kReverbAmount:
        s.amount = f;
        m_wet = v * T(0.01);
        m_dry = T(1) - v * T(0.01);
        return true;
    case fx_02Ids::kPreDelay:
        s.preDelayMs = f;
        if (m_prepared)
            for (auto& line : m_preDelay)
                reverbRebuildLine(line, qvxStoredInRange(f, 0.0f, kMaxPreDelayMs), double(this->getSampleRate()));
        return true;
    case fx_02Ids::kEchoFeedback:
        s.echoFeedback = f;
        m_echoFeedback = echoFeedbackGain(v);
        return true;
    case fx_02Ids::kEchoAmount:
        s.echoDb = f;
        m_echoGain = stompLevel(v);
        return true;
    case fx_02Ids::kEchoTime:
        s.echoMs = f;
        if (m_prepared)
            for (auto& line : m_echoLine)
                reverbRebuildLine(line, f, double(this->getSampleRate()));
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool fx_02<T, Q>::getParameter(int32_t id, float* f, int32_t*, bool*)
{
    const fx_02Preset& s = m_state;
    switch (id) {
    case fx_02Ids::kReverbLength: *f = qvxSanitizedFloat(s.lengthMs); return true;
    case fx_02Ids::kReverbAmount: *f = qvxSanitizedFloat(s.amount); return true;
    case fx_02Ids::kPreDelay: *f = qvxSanitizedFloat(s.preDelayMs); return true;
    case fx_02Ids::kEchoFeedback: *f = qvxSanitizedFloat(s.echoFeedback); return true;
    case fx_02Ids::kEchoAmount: *f = qvxSanitizedFloat(s.echoDb); return true;
    case fx_02Ids::kEchoTime: *f = qvxSanitizedFloat(s.echoMs); return true;
    default: return false;
    }
}

template <typename T, int Q>
void fx_02<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "fx_02", "OnPrepare"));
    fx_02Preset& s = m_state;
    const T r = T(this->getSampleRate());
    m_echoGain = stompLevel(T(qvxSanitizedFloat(s.echoDb)));
    m_echoFeedback = echoFeedbackGain(T(qvxSanitizedFloat(s.echoFeedback)));
    qvxcGenfilterSettings* records[4] = {&s.colour[0], &s.colour[1], &s.colour[2], &s.echoFilter};
    qvxcGenfilter<T, Q>* filters[4] = {&m_colour[0], &m_colour[1], &m_colour[2], &m_echoFilter};
    for (int k = 0; k < 4; ++k) {
        filters[k]->setSampleRate(r);
        filters[k]->applySettings(records[k]);
        stompClearNonFiniteHistory(*filters[k]);
    }
    bool ready = true;
    const T seconds = T(qvxSanitizedFloat(s.lengthMs)) * T(0.001f);
    for (int c = 0; c < 2; ++c) {
        ready = m_channel[c].prepare(r, seconds, T(c)) && ready;
        m_echoState[c] = T(0);
        reverbRebuildLine(m_echoLine[c], s.echoMs, double(r));
        reverbRebuildLine(m_preDelay[c], qvxStoredInRange(s.preDelayMs, 0.0f, kMaxPreDelayMs), double(r));
    }
    m_prepared = ready;
    const T amount = T(qvxSanitizedFloat(s.amount));
    m_wet = amount * T(0.01);
    m_dry = T(1) - amount * T(0.01);
    this->setParameterFloat(fx_02Ids::kReverbLength, qvxSanitizedFloat(s.lengthMs));
}

template <typename T, int Q>
void fx_02<T, Q>::OnUnprepare()
{
    for (int c = 0; c < 2; ++c) {
        reverbDropLine(m_preDelay[c]);
        reverbDropLine(m_echoLine[c]);
    }
    m_prepared = false;
}

template <typename T, int Q>
void fx_02<T, Q>::OnResume()
{
    for (qvxcGenfilter<T, Q>& f : m_colour)
        f.clearHistory();
    m_echoFilter.clearHistory();
    m_echoState[0] = m_echoState[1] = T(0);
    for (qvxcReverbchannel<T, Q>& c : m_channel)
        reverbRestartVibrato(c);
}

template <typename T, int Q>
int64_t fx_02<T, Q>::getTailSamples()
{
    if (!m_prepared)
        return 0;
    const double cap = 30.0 * double(this->getSampleRate());
    // The reverberation hears the echoes: their tails add.
    const double echo = double(std::max(m_echoLine[0].m_length, m_echoLine[1].m_length));
    return int64_t(std::max(m_preDelay[0].m_length, m_preDelay[1].m_length)) +
           this->feedbackTail(echo, double(m_echoFeedback), cap) +
           std::max(reverbChannelTail(m_channel[0], cap), reverbChannelTail(m_channel[1], cap));
}

template <typename T, int Q>
void fx_02<T, Q>::OnRest()
{
    qvxRest(m_colour, m_echoFilter, m_preDelay, m_echoLine);
    for (qvxcReverbchannel<T, Q>& c : m_channel)
        qvxRest(c);
    m_echoState[0] = m_echoState[1] = T(0);
}

template <typename T, int Q>
void fx_02<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // Before the first preparation the shares are not yet the module's own.
    const bool prepared = m_prepared;
    if (prepared) {
        m_wetFollow.beginBlock(count);
        m_dryFollow.beginBlock(count);
    }
    qvxRunWithKnobs(m_knobReplay, *this, count, [&](int32_t from, int32_t n) {
        qvxRunSampleLoop([&] { processLoop(buffers, from, n, channelCount); });
    });
    if (prepared) {
        m_wetFollow.endBlock();
        m_dryFollow.endBlock();
    }
}

template <typename T, int Q>
void fx_02<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count,
                              int32_t channelCount)
{
    if (!m_prepared)
        return;
    const bool moving = m_wetFollow.moving() || m_dryFollow.moving();
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        T* x = buffers[c].data() + from;
        qvxcDelayline<T, Q>& echoLine = m_echoLine[c];
        qvxcDelayline<T, Q>& preDelay = m_preDelay[c];
        qvxcReverbchannel<T, Q>& reverb = m_channel[c];
        T e = m_echoState[c];
        for (int32_t i = 0; i < count; ++i) {
            const T d = echoLine.process(x[i] + e);
            // the reverb hears the echo as it was before this sample's update
            const T r = preDelay.process(x[i]) + e * m_echoGain;
            e = m_echoFilter.runSecondOrder(d, c) * m_echoFeedback;
            T w = reverb.processPlain(r);
            for (qvxcGenfilter<T, Q>& f : m_colour)
                w = f.runSecondOrder(w, c);
            // Shares that stand still keep the plain product, as the
            // renders without automation always had it.
            x[i] = moving ? x[i] * m_dryFollow.at(from + i) + w * m_wetFollow.at(from + i)
                          : x[i] * m_dry + w * m_wet;
        }
        m_echoState[c] = e;
    }
}

template <typename T, int Q>
int32_t fx_02<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    board->m_column += 1;
    board->addImage("tweak_taps.png", "Allpass taps", -1, -1);
    board->addImage("tweak_taps.png", "Comb taps", -1, -1);
    board->m_column += 1;
    board->addImage("tweak_arrow_right.png", "", -1, -1);
    board->m_column += 1;
    static const char* const labels[3] = {"Character 1 control", "Character 2 control", "Character 3 control"};
    for (int k = 0; k < 3; ++k)
        board->addGenfilter(&m_state.colour[k], &m_colour[k], 1, labels[k], 0);
    return 1;
}

template <typename T, int Q>
bool fx_02<T, Q>::fillGenfilterPage(qvxTweakEntry* entry, int32_t index)
{
    if (!entry || index < 0 || index > 2)
        return false;
    qvxTweakBoard::pageEntry(entry, &m_state.colour[index], &m_colour[index], 1, 0);
    return true;
}

void fx_02_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("fx_02", fx_02, 1);
}

template class fx_02<float, 0>;
template class fx_02<double, 1>;
