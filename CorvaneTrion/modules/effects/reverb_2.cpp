/*
 * Plays a two-channel rack reverb: each sample goes through the pre-delay, the channel's reverb,
 * the colour filters and the damping low pass, then is mixed with its own dry value. A parameter
 * change writes a word of the stored record through a table row, and the row's step turns that
 * word into what the audio loop reads. The steps for length and depth reach into the channels, so
 * they wait for m_prepared. OnPrepare builds the channels first and then replays the stored values
 * through the same setters, so a new sample rate derives them afresh.
 */
#include "CorvaneTrion/modules/effects/reverb_2.h"

#include <algorithm>

#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "CorvaneTrion/modules/parts/stompFilterHistory.h"
#include "CorvaneTrion/modules/parts/stompFilterRecord.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/core/qvxSampleUtil.h"
#include "base/message/qvxLog.h"

namespace {

// The controls' ranges. An amount beyond 0 .. 100 weighs the reverb above
// the whole and the input negative; a damping above 10 takes the damping
// filter below 500 Hz and on to negative frequencies.
constexpr float kMaxAmount = 100.0f;
constexpr float kMaxTen = 10.0f;

}  // namespace

template <typename T, int Q>
reverb_2<T, Q>::reverb_2(qvxcGenericNative<T, Q>* engine)
    : rackReverb<T, Q, reverb_2Preset>(engine),
      m_damping(1, T(44100))
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void reverb_2<T, Q>::writeDefaults()
{
    // These are stored words only, in the units of the controls. What the loop uses follows from
    // them later: the damping of 5, for example, becomes a corner of 10000 - 950 x 5 = 5250 Hz in
    // dampingChanged.
    reverb_2Preset& s = this->m_state;
    s.lengthMs = 600.0f;
    s.amount = 5.0f;
    s.preDelayMs = 70.0f;
    stompSetFilterRecord(s.colour[0], 170.0f, 7.0f, 0.7f, 2);
    stompSetFilterRecord(s.colour[1], 350.0f, 3.0f, 0.5f, 1);
    stompSetFilterRecord(s.colour[2], 1500.0f, 6.0f, 0.5f, 1);
    s.depth = 2.0f;
    s.damping = 5.0f;
}

template <typename T, int Q>
const auto& reverb_2<T, Q>::bindingTable()
{
    static constexpr qvxBinding<reverb_2<T, Q>, reverb_2Preset> rows[] = {
        {.id = reverb_2Ids::kReverbLength, .number = reverb_2::lengthWord, .derive = &reverb_2::lengthChanged},
        {.id = reverb_2Ids::kReverbAmount, .number = reverb_2::amountWord, .derive = &reverb_2::amountChanged},
        reverb_2::template preDelayRow<reverb_2>(),
        {.id = reverb_2Ids::kDepth, .number = depthWord, .derive = &reverb_2::depthChanged},
        {.id = reverb_2Ids::kDamping, .number = dampingWord, .derive = &reverb_2::dampingChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool reverb_2<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool reverb_2<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

// Before a prepare the channels have no taps: the prepare sets the length.
template <typename T, int Q>
void reverb_2<T, Q>::lengthChanged(int32_t)
{
    if (this->m_prepared)
        for (auto& c : this->m_channel)
            c.setReverbLength(T(qvxSanitizedFloat(this->m_state.lengthMs)));
}

template <typename T, int Q>
void reverb_2<T, Q>::amountChanged(int32_t)
{
    // Touches none of the channels' taps, so it needs no prepared check and may run at any time.
    this->setShares(T(qvxStoredInRange(this->m_state.amount, 0.0f, kMaxAmount)));
}

template <typename T, int Q>
void reverb_2<T, Q>::depthChanged(int32_t)
{
    if (this->m_prepared)
        for (auto& c : this->m_channel)
            c.setModulationDepth(T(qvxStoredInRange(this->m_state.depth, 0.0f, kMaxTen)));
}

template <typename T, int Q>
void reverb_2<T, Q>::dampingChanged(int32_t)
{
    // A straight line from 10 kHz at 0 down to 500 Hz at 10.
    m_damping.setFrequency(T(10000) - T(950) * T(qvxStoredInRange(this->m_state.damping, 0.0f, kMaxTen)));
}

template <typename T, int Q>
void reverb_2<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "reverb_2", "OnPrepare"));
    reverb_2Preset& s = this->m_state;
    const T r = T(this->getSampleRate());
    this->prepareColours(r);
    m_damping.setSampleRate(r);
    // A provisional corner, held below half the rate: 0.49 x r is the smaller only under about 6.1
    // kHz. The kDamping setter further down puts in the stored one.
    m_damping.setupLP(r, std::min(T(3000), T(0.49f) * r), T(0.5f));
    // A NaN or infinity left in a recursive filter would feed back into its later samples, and
    // setting new coefficients does not remove it.
    stompClearNonFiniteHistory(m_damping);

    bool ready = true;
    // The channel's prepare takes seconds, while setReverbLength takes milliseconds: the default
    // 600 goes in here as 0.6.
    const T seconds = T(qvxSanitizedFloat(s.lengthMs)) * T(0.001f);
    for (int c = 0; c < 2; ++c)
        ready = this->m_channel[c].prepare(r, seconds, T(c)) && ready;
    // Must be set before the setters below. depthChanged does nothing while it is false, and the
    // depth setter is what configures the vibratos that the last loop insists on.
    this->m_prepared = ready;
    if (ready)
        this->rebuildPreDelays();
    amountChanged(0);
    this->setParameterFloat(reverb_2Ids::kReverbLength, qvxSanitizedFloat(s.lengthMs));
    this->setParameterFloat(reverb_2Ids::kDepth, qvxSanitizedFloat(s.depth));
    this->setParameterFloat(reverb_2Ids::kDamping, qvxSanitizedFloat(s.damping));
    // a vibrato that can't be built leaves nothing the modulated path may run
    for (auto& c : this->m_channel)
        this->m_prepared = this->m_prepared && c.m_vibrato.m_configured;
}

template <typename T, int Q>
void reverb_2<T, Q>::OnUnprepare()
{
    for (auto& c : this->m_channel) {
        reverbDropTaps(c);
        reverbDropVibrato(c);
    }
    this->dropPreDelay();
}

template <typename T, int Q>
void reverb_2<T, Q>::OnResume()
{
    this->resumeReverb();
    // The damping filter is a member of this class, not of the base, so it is cleared here beside
    // the base's own resume.
    m_damping.clearHistory();
}

template <typename T, int Q>
void reverb_2<T, Q>::OnRest()
{
    this->restReverb();
    qvxRest(m_damping);
}

template <typename T, int Q>
int64_t reverb_2<T, Q>::getTailSamples()
{
    if (!this->m_prepared)
        return 0;
    return this->reverbTail(30.0 * double(this->getSampleRate()));
}

template <typename T, int Q>
void reverb_2<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    this->runBlock(count, [&](int32_t from, int32_t n) { processLoop(buffers, from, n, channelCount); });
}

template <typename T, int Q>
void reverb_2<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count, int32_t channelCount)
{
    if (!this->m_prepared)
        return;
    // Asked once for the whole piece, so both channels are mixed in the same way.
    const bool moving = this->m_wetFollow.moving() || this->m_dryFollow.moving();
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        T* x = buffers[c].data() + from;
        qvxcDelayline<T, Q>& line = this->m_preDelay[c];
        qvxcReverbchannel<T, Q>& reverb = this->m_channel[c];
        for (int32_t i = 0; i < count; ++i) {
            // Read from the inside out: pre-delay, reverb, colours, damping. The one damping
            // filter serves both sides, with c selecting the history. The gains are indexed by
            // from + i because they count from the start of the whole block.
            const T w = m_damping.runSecondOrder(this->colour(reverb.process(line.process(x[i])), c), c);
            x[i] = this->mix(x[i], w, moving, from + i);
        }
    }
}

void reverb_2_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("reverb_2", reverb_2, 1);
}

// The member templates are defined in this source alone, and the header declares these two pairs
// extern. Another pair of T and Q would need its own line here.
template class reverb_2<float, 0>;
template class reverb_2<double, 1>;
