/*
 * Runs a feedback echo beside the dry signal, adds its scaled output to the pre-delayed input of
 * the reverb, and mixes the coloured reverb back with the dry signal. Parameters go through one
 * binding table: a set writes the record's word, then the row's derive method renews the running
 * value made from it. OnPrepare derives everything from the record and sets m_prepared, which
 * processLoop, getTailSamples and echoTimeChanged test before they use the lines. The echo state
 * is kept per channel between calls.
 */
#include "CorvaneTrion/modules/effects/fx_02.h"

#include <algorithm>
#include <cmath>

#include "CorvaneTrion/modules/effects/reverbLine.h"
#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "CorvaneTrion/modules/parts/stompFilterRecord.h"
#include "CorvaneTrion/modules/parts/stompLevel.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/core/qvxSampleUtil.h"
#include "base/message/qvxLog.h"

namespace {

// The knob's 0 .. 10 gives a loop gain of 0 .. 1. A damaged record beyond
// that would make the echo grow without end, so the gain is held to the
// knob's ends in size.
template <typename T>
T echoFeedbackGain(T knob)
{
    // The default 7 gives 0.7, and a stored 40 is held at 1 instead of 4. std::clamp lets NaN
    // through, so the caller sanitises the knob first.
    return std::clamp(knob * T(0.1), T(-1), T(1));
}

// The echo knob's end. A damaged record's echo of minutes sized lines far
// past anything the knob sets; the lines are built from the stored time taken
// into the knob's range, as the pre-delay's are (the record keeps what it
// holds).
constexpr float kMaxEchoMs = 1000.0f;

template <typename T, int Q>
void rebuildEchoLine(qvxcDelayline<T, Q>& line, float storedMs, double rate)
{
    reverbRebuildLine(line, qvxStoredInRange(storedMs, 0.0f, kMaxEchoMs), rate);
}

}  // namespace

template <typename T, int Q>
fx_02<T, Q>::fx_02(qvxcGenericNative<T, Q>* engine) : rackReverb<T, Q, fx_02Preset>(engine),
                                                      m_echoFilter(1, T(44100))
{
    // Called here because a virtual call from a base constructor would not yet reach this class's
    // writeDefaults.
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void fx_02<T, Q>::writeDefaults()
{
    fx_02Preset& s = this->m_state;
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
}

template <typename T, int Q>
const auto& fx_02<T, Q>::bindingTable()
{
    // Static storage keeps the rows alive after the return, so both accessors can share them by
    // reference.
    static constexpr qvxBinding<fx_02<T, Q>, fx_02Preset> rows[] = {
        {.id = fx_02Ids::kReverbLength, .number = fx_02::lengthWord, .derive = &fx_02::lengthChanged},
        {.id = fx_02Ids::kReverbAmount, .number = fx_02::amountWord, .derive = &fx_02::amountChanged},
        fx_02::template preDelayRow<fx_02>(),
        {.id = fx_02Ids::kEchoFeedback, .number = echoFeedbackWord, .derive = &fx_02::echoFeedbackChanged},
        {.id = fx_02Ids::kEchoAmount, .number = echoAmountWord, .derive = &fx_02::echoAmountChanged},
        {.id = fx_02Ids::kEchoTime, .number = echoTimeWord, .derive = &fx_02::echoTimeChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool fx_02<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool fx_02<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

// Without taps yet only the feedback is kept.
template <typename T, int Q>
void fx_02<T, Q>::lengthChanged(int32_t)
{
    const T v = T(qvxSanitizedFloat(this->m_state.lengthMs));
    for (auto& c : this->m_channel)
        c.setReverbLength(v);
}

template <typename T, int Q>
void fx_02<T, Q>::amountChanged(int32_t)
{
    this->setShares(T(qvxSanitizedFloat(this->m_state.amount)));
}

template <typename T, int Q>
void fx_02<T, Q>::echoFeedbackChanged(int32_t)
{
    m_echoFeedback = echoFeedbackGain(T(qvxSanitizedFloat(this->m_state.echoFeedback)));
}

template <typename T, int Q>
void fx_02<T, Q>::echoAmountChanged(int32_t)
{
    // This gain sits outside the loop: it scales what the reverb hears of the echo and leaves the
    // decay to m_echoFeedback.
    m_echoGain = stompLevel(T(qvxSanitizedFloat(this->m_state.echoDb)));
}

// Otherwise the prepare builds the lines from the record.
template <typename T, int Q>
void fx_02<T, Q>::echoTimeChanged(int32_t)
{
    if (this->m_prepared)
        for (auto& line : m_echoLine)
            rebuildEchoLine(line, this->m_state.echoMs, double(this->getSampleRate()));
}

template <typename T, int Q>
void fx_02<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "fx_02", "OnPrepare"));
    fx_02Preset& s = this->m_state;
    const T r = T(this->getSampleRate());
    // Both values start at zero in a new object, so they are derived from the record here even if
    // no setter has run.
    echoAmountChanged(0);
    echoFeedbackChanged(0);
    this->prepareColours(r);
    this->prepareFilter(m_echoFilter, &s.echoFilter, r);
    bool ready = true;
    // The channels' prepare takes seconds, 0.6 for the default 600 ms, while lengthChanged hands
    // them milliseconds.
    const T seconds = T(qvxSanitizedFloat(s.lengthMs)) * T(0.001f);
    for (int c = 0; c < 2; ++c) {
        // prepare stands left of && so that channel 1 is prepared even when channel 0 has failed;
        // one failure still leaves ready false, and processLoop then passes the input as is.
        ready = this->m_channel[c].prepare(r, seconds, T(c)) && ready;
        m_echoState[c] = T(0);
        rebuildEchoLine(m_echoLine[c], s.echoMs, double(r));
    }
    this->rebuildPreDelays();
    this->m_prepared = ready;
    amountChanged(0);
    this->setParameterFloat(fx_02Ids::kReverbLength, qvxSanitizedFloat(s.lengthMs));
}

template <typename T, int Q>
void fx_02<T, Q>::OnUnprepare()
{
    for (qvxcDelayline<T, Q>& line : m_echoLine)
        reverbDropLine(line);
    for (auto& c : this->m_channel)
        reverbDropTaps(c);
    this->dropPreDelay();
}

template <typename T, int Q>
void fx_02<T, Q>::OnResume()
{
    this->resumeReverb();
    m_echoFilter.clearHistory();
    // The state is added to the very next input sample, so a value left over would sound as a
    // stray echo.
    m_echoState[0] = m_echoState[1] = T(0);
}

template <typename T, int Q>
int64_t fx_02<T, Q>::getTailSamples()
{
    if (!this->m_prepared)
        return 0;
    // A feedback of 1 never decays, so both tails are given a limit of 30 seconds, 1440000 samples
    // at 48000 Hz.
    const double cap = 30.0 * double(this->getSampleRate());
    // The reverberation hears the echoes: their tails add.
    const double echo = double(std::max(m_echoLine[0].m_length, m_echoLine[1].m_length));
    // At a feedback of 0.7 each pass loses about 3.1 dB, so the loop takes about 26 passes to fall
    // by 80 dB.
    return this->reverbTail(cap) + this->feedbackTail(echo, double(m_echoFeedback), cap);
}

template <typename T, int Q>
void fx_02<T, Q>::OnRest()
{
    this->restReverb();
    qvxRest(m_echoFilter, m_echoLine);
    m_echoState[0] = m_echoState[1] = T(0);
}

template <typename T, int Q>
void fx_02<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    this->runBlock(count, [&](int32_t from, int32_t n) { processLoop(buffers, from, n, channelCount); });
}

template <typename T, int Q>
void fx_02<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count, int32_t channelCount)
{
    if (!this->m_prepared)
        return;
    const bool moving = this->m_wetFollow.moving() || this->m_dryFollow.moving();
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        // x starts at this piece of the block, but mix gets from + i, the position in the whole
        // block.
        T* x = buffers[c].data() + from;
        qvxcDelayline<T, Q>& echoLine = m_echoLine[c];
        qvxcDelayline<T, Q>& preDelay = this->m_preDelay[c];
        qvxcReverbchannel<T, Q>& reverb = this->m_channel[c];
        T e = m_echoState[c];
        for (int32_t i = 0; i < count; ++i) {
            // e still holds the previous sample's result here, so each trip round the loop takes
            // one sample more than the line itself.
            const T d = echoLine.process(x[i] + e);
            // the reverb hears the echo as it was before this sample's update
            const T r = preDelay.process(x[i]) + e * m_echoGain;
            // The feedback is applied before the echo first reaches the reverb, so a knob at 0
            // silences the echo altogether, whatever its level.
            e = m_echoFilter.runSecondOrder(d, c) * m_echoFeedback;
            const T w = this->colour(reverb.processPlain(r), c);
            // The block is processed in place: the echo line and the pre-delay must have read x[i]
            // before the mix overwrites it.
            x[i] = this->mix(x[i], w, moving, from + i);
        }
        // Kept for the next piece or block, so the loop runs on without a gap at the boundary.
        m_echoState[c] = e;
    }
}

void fx_02_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("fx_02", fx_02, 1);
}

// The header declares these two instantiations extern and the template bodies are in this source
// file, so another pair of T and Q needs its own line here to link.
template class fx_02<float, 0>;
template class fx_02<double, 1>;
