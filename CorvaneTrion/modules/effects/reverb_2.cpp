#include "CorvaneTrion/modules/effects/reverb_2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CorvaneTrion/modules/effects/reverbLine.h"
#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "CorvaneTrion/modules/parts/stompFilterHistory.h"
#include "CorvaneTrion/modules/parts/stompFilterRecord.h"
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

// The controls' ranges. An amount beyond 0 .. 100 weighs the reverb above
// the whole and the input negative; a damping above 10 takes the damping
// filter below 500 Hz and on to negative frequencies.
constexpr float kMaxAmount = 100.0f;
constexpr float kMaxTen = 10.0f;

}  // namespace

template <typename T, int Q>
reverb_2<T, Q>::reverb_2(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleCore<T, Q>(engine),
      m_colour{qvxcGenfilter<T, Q>(1, T(44100)), qvxcGenfilter<T, Q>(1, T(44100)), qvxcGenfilter<T, Q>(1, T(44100))},
      m_damping(1, T(44100))
{
    m_knobReplay.setKnobs({reverb_2Ids::kReverbLength});
    OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
int32_t reverb_2<T, Q>::OnSetPreset(const uint8_t* data, int32_t length)
{
    reverb_2Preset& s = m_state;
    if (data) {
        const size_t n = size_t(std::clamp(length, int32_t(0), int32_t(sizeof(reverb_2Preset))));
        std::memcpy(static_cast<void*>(&s), data, n);
        return 1;
    }
    s.lengthMs = 600.0f;
    s.amount = 5.0f;
    s.preDelayMs = 70.0f;
    stompSetFilterRecord(s.colour[0], 170.0f, 7.0f, 0.7f, 2);
    stompSetFilterRecord(s.colour[1], 350.0f, 3.0f, 0.5f, 1);
    stompSetFilterRecord(s.colour[2], 1500.0f, 6.0f, 0.5f, 1);
    s.depth = 2.0f;
    s.damping = 5.0f;
    return 1;
}

template <typename T, int Q>
uint8_t* reverb_2<T, Q>::OnGetPreset()
{
    uint8_t* copy = new uint8_t[sizeof(reverb_2Preset)];
    std::memcpy(copy, static_cast<const void*>(&m_state), sizeof(reverb_2Preset));
    return copy;
}

template <typename T, int Q>
void reverb_2<T, Q>::setPreDelay(float ms)
{
    m_state.preDelayMs = ms;
    if (!m_prepared)
        return; // the prepare builds the lines from the record
    for (qvxcDelayline<T, Q>& line : m_preDelay)
        reverbRebuildLine(line, qvxStoredInRange(ms, 0.0f, kMaxPreDelayMs), double(this->getSampleRate()));
}

template <typename T, int Q>
void reverb_2<T, Q>::setMix()
{
    const T amount = T(qvxStoredInRange(m_state.amount, 0.0f, kMaxAmount));
    m_wet = amount * T(0.01);
    m_dry = T(1) - amount * T(0.01);
}

template <typename T, int Q>
bool reverb_2<T, Q>::setParameter(int32_t id, float f, int32_t, bool)
{
    const T v = T(qvxSanitizedFloat(f));
    switch (id) {
    case reverb_2Ids::kReverbLength:
        m_state.lengthMs = f;
        if (m_prepared)
            for (auto& c : m_channel)
                c.setReverbLength(v);
        return true;
    case reverb_2Ids::kReverbAmount:
        m_state.amount = f;
        setMix();
        return true;
    case reverb_2Ids::kPreDelay:
        setPreDelay(f);
        return true;
    case reverb_2Ids::kDepth:
        m_state.depth = f;
        if (m_prepared)
            for (auto& c : m_channel)
                c.setModulationDepth(T(qvxStoredInRange(f, 0.0f, kMaxTen)));
        return true;
    case reverb_2Ids::kDamping:
        m_state.damping = f;
        m_damping.setFrequency(T(10000) - T(950) * T(qvxStoredInRange(f, 0.0f, kMaxTen)));
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool reverb_2<T, Q>::getParameter(int32_t id, float* f, int32_t*, bool*)
{
    const reverb_2Preset& s = m_state;
    switch (id) {
    case reverb_2Ids::kReverbLength: *f = qvxSanitizedFloat(s.lengthMs); return true;
    case reverb_2Ids::kReverbAmount: *f = qvxSanitizedFloat(s.amount); return true;
    case reverb_2Ids::kPreDelay: *f = qvxSanitizedFloat(s.preDelayMs); return true;
    case reverb_2Ids::kDepth: *f = qvxSanitizedFloat(s.depth); return true;
    case reverb_2Ids::kDamping: *f = qvxSanitizedFloat(s.damping); return true;
    default: return false;
    }
}

template <typename T, int Q>
void reverb_2<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "reverb_2", "OnPrepare"));
    const T r = T(this->getSampleRate());
    for (int k = 0; k < 3; ++k) {
        m_colour[k].setSampleRate(r);
        m_colour[k].applySettings(&m_state.colour[k]);
        stompClearNonFiniteHistory(m_colour[k]);
    }
    m_damping.setSampleRate(r);
    m_damping.setupLP(r, std::min(T(3000), T(0.49f) * r), T(0.5f));
    stompClearNonFiniteHistory(m_damping);

    bool ready = true;
    const T seconds = T(qvxSanitizedFloat(m_state.lengthMs)) * T(0.001f);
    for (int c = 0; c < 2; ++c)
        ready = m_channel[c].prepare(r, seconds, T(c)) && ready;
    m_prepared = ready;
    setPreDelay(m_state.preDelayMs);
    setMix();
    this->setParameterFloat(reverb_2Ids::kReverbLength, qvxSanitizedFloat(m_state.lengthMs));
    this->setParameterFloat(reverb_2Ids::kDepth, qvxSanitizedFloat(m_state.depth));
    this->setParameterFloat(reverb_2Ids::kDamping, qvxSanitizedFloat(m_state.damping));
    // a vibrato that can't be built leaves nothing the modulated path may run
    for (auto& c : m_channel)
        m_prepared = m_prepared && c.m_vibrato.m_configured;
}

template <typename T, int Q>
void reverb_2<T, Q>::OnUnprepare()
{
    for (qvxcDelayline<T, Q>& line : m_preDelay)
        reverbDropLine(line);
    m_prepared = false;
}

template <typename T, int Q>
void reverb_2<T, Q>::OnResume()
{
    for (qvxcGenfilter<T, Q>& f : m_colour)
        f.clearHistory();
    m_damping.clearHistory();
    for (qvxcReverbchannel<T, Q>& c : m_channel)
        reverbRestartVibrato(c);
}

template <typename T, int Q>
void reverb_2<T, Q>::OnRest()
{
    qvxRest(m_colour, m_damping, m_preDelay);
    for (qvxcReverbchannel<T, Q>& c : m_channel)
        qvxRest(c);
}

template <typename T, int Q>
int64_t reverb_2<T, Q>::getTailSamples()
{
    if (!m_prepared)
        return 0;
    const double cap = 30.0 * double(this->getSampleRate());
    return int64_t(std::max(m_preDelay[0].m_length, m_preDelay[1].m_length)) +
           std::max(reverbChannelTail(m_channel[0], cap), reverbChannelTail(m_channel[1], cap));
}

template <typename T, int Q>
void reverb_2<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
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
void reverb_2<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count,
                                 int32_t channelCount)
{
    if (!m_prepared)
        return;
    const bool moving = m_wetFollow.moving() || m_dryFollow.moving();
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        T* x = buffers[c].data() + from;
        qvxcDelayline<T, Q>& line = m_preDelay[c];
        qvxcReverbchannel<T, Q>& reverb = m_channel[c];
        for (int32_t i = 0; i < count; ++i) {
            T w = reverb.process(line.process(x[i]));
            for (qvxcGenfilter<T, Q>& f : m_colour)
                w = f.runSecondOrder(w, c);
            w = m_damping.runSecondOrder(w, c);
            // Shares that stand still keep the plain product, as the
            // renders without automation always had it.
            x[i] = moving ? x[i] * m_dryFollow.at(from + i) + w * m_wetFollow.at(from + i)
                          : x[i] * m_dry + w * m_wet;
        }
    }
}

template <typename T, int Q>
int32_t reverb_2<T, Q>::fillTweakDialog(qvxTweakBoard* board)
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
bool reverb_2<T, Q>::fillGenfilterPage(qvxTweakEntry* entry, int32_t index)
{
    if (!entry || index < 0 || index > 2)
        return false;
    qvxTweakBoard::pageEntry(entry, &m_state.colour[index], &m_colour[index], 1, 0);
    return true;
}

void reverb_2_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("reverb_2", reverb_2, 1);
}

template class reverb_2<float, 0>;
template class reverb_2<double, 1>;
