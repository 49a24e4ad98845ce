/*
 * Runs a three-channel amplifier in which clean, crunch and ultra share the first triodes, the
 * merge stage and the power section. The record holds each channel's settings, and the parameter
 * table sends a knob to the channel whose switch word is on. Setters write the record and then
 * derive gains and filters from it, mostly through updateChannel, while processLoop reads the
 * derived members and the two channel flags. OnPrepare sets up the supply, stages and fixed
 * filters first, then replays the switches and levels through the setters. The power stage closes
 * a feedback loop that is one sample late.
 */
#include "CorvaneTrion/modules/amps/amp_tolvikTierce.h"

#include <algorithm>
#include <cmath>

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxRecordIO.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

namespace {

constexpr float kOutputOffset = 32.0f;  // outputLevel of unity gain

// A knob of 0..10 on a log pot of the given base: base^(2 (1 - k)).
template <typename T>
T taper(double base, float stored)
{
    // With base 0.2 a stored 0 gives 0.04, 5 gives 0.2 and 10 gives 1, so the knob at zero still
    // lets some signal through. The clamp holds settings beyond 0..10 at the ends.
    const double k = std::clamp(double(qvxSanitizedFloat(stored)) / 10.0, 0.0, 1.0);
    return T(std::exp(2.0 * std::log(base) * (1.0 - k)));
}

}  // namespace

void amp_tolvikTierce_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("amp_tolvikTierce", amp_tolvikTierce, 4);
}

template <typename T, int Q>
amp_tolvikTierce<T, Q>::amp_tolvikTierce(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleFrame<T, Q, tolvikTiercePreset>(engine)
{
    using namespace amp_tolvikTierceIds;
    // These knobs end in updateChannel, which sets tone stacks and, on the clean channel, the
    // position of m_brightSplit. No per-sample follower covers those, so a ramp has to be replayed
    // in steps; the second gain, master and output level are followed instead.
    m_knobReplay.setKnobs({kAmpBass, kAmpMid, kAmpTreble, kFirstGain});
    // Called from this body so that virtual calls made on the way already reach this class's
    // overrides; during the base constructor they would not.
    this->OnSetPreset(nullptr, 0);
}

// ---------------------------------------------------------------- parameters

template <typename T, int Q>
bool amp_tolvikTierce<T, Q>::addressed(const tolvikTiercePreset& s, int32_t channel)
{
    // Crunch also answers when neither clean nor ultra is on, so at least one channel is addressed
    // whatever the record holds: with all three words 0 it is crunch.
    const bool clean = qvxSwitchIsOn(s.cleanChannel), ultra = qvxSwitchIsOn(s.ultraChannel);
    if (channel == kCleanChannel)
        return clean;
    if (channel == kCrunchChannel)
        return qvxSwitchIsOn(s.crunchChannel) || (!clean && !ultra);
    return ultra;
}

template <typename T, int Q>
int32_t amp_tolvikTierce<T, Q>::lastAddressed(const tolvikTiercePreset& s)
{
    // Searches from the last channel back, so a record with clean and ultra both on reads from
    // ultra. Clean needs no test of its own, since one of the three is always addressed.
    if (addressed(s, kUltraChannel))
        return kUltraChannel;
    return addressed(s, kCrunchChannel) ? kCrunchChannel : kCleanChannel;
}

template <typename T, int Q>
float& amp_tolvikTierce<T, Q>::knobOf(tolvikTiercePreset& s, int32_t channel, int32_t knob)
{
    // Returns a reference into the record, so callers can read and write through it. The default
    // case is the first gain, which on the clean channel is its single volume.
    qvxcTonestackParams& stack = channel == kCleanChannel ? s.cleanTonestack
        : channel == kCrunchChannel                       ? s.crunchTonestack
                                                          : s.ultraTonestack;
    switch (knob) {
    case kBassKnob: return stack.bass;
    case kMidKnob: return stack.mid;
    case kTrebleKnob: return stack.treble;
    default: return channel == kCleanChannel ? s.cleanVolume : channel == kCrunchChannel ? s.crunchGain : s.ultraGain;
    }
}

template <typename T, int Q>
float* amp_tolvikTierce<T, Q>::secondGainOf(tolvikTiercePreset& s, int32_t channel)
{
    // The clean channel has no second gain; callers have to test for null before they use the
    // pointer.
    if (channel == kCleanChannel)
        return nullptr;
    return channel == kCrunchChannel ? &s.crunchVolume : &s.ultraVolume;
}

template <typename T, int Q>
const auto& amp_tolvikTierce<T, Q>::bindingTable()
{
    // A row's part goes to both its word function and its derive step, which lets one pair of
    // functions serve the four knobs and another the three switches. Ids in pairs, such as kBass
    // and kAmpBass, share one word. kSecondGain has no row because its word may not exist; the
    // setter and getter handle it themselves.
    static constexpr qvxBinding<amp_tolvikTierce<T, Q>, tolvikTiercePreset> rows[] = {
        {.id = amp_tolvikTierceIds::kBass, .part = kBassKnob, .number = knobWord, .derive = &amp_tolvikTierce::knobChanged},
        {.id = amp_tolvikTierceIds::kAmpBass,
         .part = kBassKnob,
         .number = knobWord,
         .derive = &amp_tolvikTierce::knobChanged},
        {.id = amp_tolvikTierceIds::kMid, .part = kMidKnob, .number = knobWord, .derive = &amp_tolvikTierce::knobChanged},
        {.id = amp_tolvikTierceIds::kAmpMid,
         .part = kMidKnob,
         .number = knobWord,
         .derive = &amp_tolvikTierce::knobChanged},
        {.id = amp_tolvikTierceIds::kTreble,
         .part = kTrebleKnob,
         .number = knobWord,
         .derive = &amp_tolvikTierce::knobChanged},
        {.id = amp_tolvikTierceIds::kAmpTreble,
         .part = kTrebleKnob,
         .number = knobWord,
         .derive = &amp_tolvikTierce::knobChanged},
        {.id = amp_tolvikTierceIds::kFirstGain,
         .part = kFirstGainKnob,
         .number = knobWord,
         .derive = &amp_tolvikTierce::knobChanged},
        {.id = amp_tolvikTierceIds::kUltra,
         .part = kUltraChannel,
         .onOff = channelWord,
         .derive = &amp_tolvikTierce::channelSelected},
        {.id = amp_tolvikTierceIds::kCrunch,
         .part = kCrunchChannel,
         .onOff = channelWord,
         .derive = &amp_tolvikTierce::channelSelected},
        {.id = amp_tolvikTierceIds::kClean,
         .part = kCleanChannel,
         .onOff = channelWord,
         .derive = &amp_tolvikTierce::channelSelected},
        {.id = amp_tolvikTierceIds::kMaster, .number = masterWord, .derive = &amp_tolvikTierce::masterChanged},
        {.id = amp_tolvikTierceIds::kOutputLevel,
         .number = outputLevelWord,
         .derive = &amp_tolvikTierce::outputLevelChanged},
        {.id = amp_tolvikTierceIds::kOutputAdjust,
         .number = outputLevelWord,
         .derive = &amp_tolvikTierce::outputLevelChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool amp_tolvikTierce<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    if (id != amp_tolvikTierceIds::kSecondGain)
        return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
    // The value is stored as sent and sanitized where it is read. With just the clean channel
    // selected nothing is stored, yet the id still counts as answered and the call returns true.
    for (int32_t c : kChannels) {
        float* second = secondGainOf(this->m_state, c);
        if (second && addressed(this->m_state, c))
            *second = f;
    }
    updateChannel();
    return true;
}

// Only the clean channel selected, the second gain has nothing to read
// back, and what the caller holds stays.
template <typename T, int Q>
bool amp_tolvikTierce<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    if (id != amp_tolvikTierceIds::kSecondGain)
        return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
    if (const float* second = secondGainOf(this->m_state, lastAddressed(this->m_state)))
        *f = qvxSanitizedFloat(*second);
    return true;
}

// A damaged record may select more than one channel: each addressed one
// takes the value the last was sent.
template <typename T, int Q>
void amp_tolvikTierce<T, Q>::knobChanged(int32_t knob)
{
    tolvikTiercePreset& s = this->m_state;
    // The table's setter has already written the value into one channel's word. It is copied out
    // here before the loop writes to the words of the addressed channels.
    const float sent = knobWord(s, knob);
    for (int32_t c : kChannels)
        if (addressed(s, c))
            knobOf(s, c, knob) = sent;
    updateChannel();
}

// One channel plays: a switch sent, on or off, clears the others' words.
template <typename T, int Q>
void amp_tolvikTierce<T, Q>::channelSelected(int32_t channel)
{
    tolvikTiercePreset& s = this->m_state;
    for (int32_t c : kChannels)
        if (c != channel)
            channelWord(s, c) = 0;
    // Both flags are renewed before updateChannel runs, because it branches on m_isClean and would
    // otherwise tune the channel just left. processLoop also reads these flags, not the record's
    // words.
    const bool on = qvxSwitchIsOn(channelWord(s, channel));
    m_isCrunch = channel == kCrunchChannel && on;
    m_isClean = channel == kCleanChannel && on;
    updateChannel();
}

template <typename T, int Q>
void amp_tolvikTierce<T, Q>::masterChanged(int32_t)
{
    // Linear, unlike the channel gains: a stored 5 gives 0.5 and 0 silences the signal into the
    // phase inverter. There is no clamp, so a setting above 10 gives more than unity.
    m_masterGain = T(qvxSanitizedFloat(this->m_state.master)) / T(10);
}

template <typename T, int Q>
void amp_tolvikTierce<T, Q>::outputLevelChanged(int32_t)
{
    m_outputGain = this->outputGain(this->m_state.outputLevel, kOutputOffset);
}

template <typename T, int Q>
void amp_tolvikTierce<T, Q>::updateChannel()
{
    const tolvikTiercePreset& s = this->m_state;
    auto knobs = [](qvxcTonestack<T, Q>& stack, const qvxcTonestackParams& r) {
        stack.setBass(qvxSanitizedFloat(r.bass));
        stack.setMid(qvxSanitizedFloat(r.mid));
        stack.setTreble(qvxSanitizedFloat(r.treble));
    };
    // The clean channel's own filters are fixed in OnPrepare, so its tone stack and volume are all
    // there is to set. The early return leaves L2 to L4, m_channelGain and m_channelVolume as the
    // last channel had them, which is harmless because the clean path does not read them.
    if (m_isClean) {
        knobs(m_cleanTonestack, s.cleanTonestack);
        m_brightSplit.setPosition(taper<T>(0.2, s.cleanVolume));
        return;
    }
    const T fs = T(this->getSampleRate());
    const T q = T(0.5);
    qvxcGenfilter<T, Q>* F = m_filters;
    // Ultra and crunch use the same three filters, L2 to L4, with different shapes: L2 is set up
    // at 500 for ultra and at 380 for crunch. They therefore have to be set again at each change
    // of channel, and a filter added to one branch needs its counterpart in the other.
    if (qvxSwitchIsOn(s.ultraChannel)) {
        m_channelGain = taper<T>(0.3, s.ultraGain);
        F[L2].setupLS(fs, T(500), T(-3.0f), q);
        F[L2].setGainDB(T(-2.7f));
        F[L3].setupLS(fs, T(150), T(-2.0f), q);
        F[L4].setupHP(fs, T(25), q);
        knobs(m_ultraTonestack, s.ultraTonestack);
        m_channelVolume = taper<T>(0.3, s.ultraVolume);
    } else {
        // The lower base makes the crunch pots fall faster than the ultra ones: a stored 5 gives
        // 0.15 here against 0.3 there, and both reach 1 at 10.
        m_channelGain = taper<T>(0.15, s.crunchGain);
        F[L2].setupHP(fs, T(380), q);
        F[L2].setGainDB(T(-0.75f));
        F[L3].setupHS(fs, T(1000), T(-1.4f), q);
        F[L4].setupHS(fs, T(370), T(-0.7f), q);
        knobs(m_crunchTonestack, s.crunchTonestack);
        m_channelVolume = taper<T>(0.15, s.crunchVolume);
    }
}

// ---------------------------------------------------------------- preparation

template <typename T, int Q>
void amp_tolvikTierce<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "amp_tolvikTierce", "OnPrepare"));
    tolvikTiercePreset& s = this->m_state;
    const T fs = T(this->getSampleRate());
    const T q = T(0.5);

    m_io.setup(fs, &s.signalIO);
    m_diodeGate.prepare(this->getSampleRate(), &s.diodeGate);
    m_supply.prepare(fs, &s.powerSupply);
    qvxcTubeParams* records[] = {&s.stageV1A, &s.stageV1B,         &s.stageV2A,         &s.stageV2B,   &s.stageV3A,
                                 &s.stageV3B, &s.stageLtpPositive, &s.stageLtpNegative, &s.stageOutput};
    // The supply is prepared above because its sag factor goes into all nine tube records here,
    // before the stages are prepared from those records.
    for (qvxcTubeParams* r : records)
        r->saggedSupplyFactor = m_supply.getSaggedSupplyFactor();
    // Every preparation draws a top-cut corner, so the order is part of the sound.
    m_stageV1A.prepare(fs, &s.stageV1A);
    // This stage is driven in double in both builds, so the rate is passed as double here and
    // processLoop converts the signal on the way in and out.
    m_stageV1B.prepare(double(this->getSampleRate()), &s.stageV1B);
    m_stageV2A.prepare(fs, &s.stageV2A);
    m_stageV2B.prepare(fs, &s.stageV2B);
    m_stageV3A.prepare(fs, &s.stageV3A);
    m_stageV3B.prepare(fs, &s.stageV3B);
    m_stageLtpPositive.prepare(fs, &s.stageLtpPositive);
    m_stageLtpNegative.prepare(fs, &s.stageLtpNegative);
    m_stageLtpPositive.linkNextStage(&m_stageLtpNegative, T(16000));
    m_stageOutput.prepare(fs, &s.stageOutput);
    m_cleanTonestack.setup(fs, &s.cleanTonestack);
    m_crunchTonestack.setup(fs, &s.crunchTonestack);
    m_ultraTonestack.setup(fs, &s.ultraTonestack);
    m_transformer.prepare(fs, &s.transformer, false, m_supply.getInfluence());

    // These filters do not depend on the channel and are set once per preparation. L2 to L4 are
    // missing from the list because updateChannel, called at the end, sets them for the selected
    // channel.
    qvxcGenfilter<T, Q>* F = m_filters;
    F[I1].setupLP(fs, T(70000), q);
    F[I1].setGainDB(T(-0.4f));
    F[C1].setupHS(fs, T(8000), T(-1.0f), q);
    F[C1].setGainDB(T(-6.5f));
    F[C2].setupLS(fs, T(80), T(-2.0f), q);
    F[S1].setupLS(fs, T(350), T(-4.0f), q);
    F[S1].setGainDB(T(0.5f));
    F[S2].setupLS(fs, T(60), T(6.0f), q);
    F[L1].setupLP(fs, T(1700), q);
    F[L1].setGainDB(T(-7.0f));
    F[L5].setupLS(fs, T(1150), T(-2.2f), q);
    F[L5].setGainDB(T(-2.8f));
    F[L6].setupLS(fs, T(250), T(0.6f), q);
    F[L7].setupHP(fs, T(18), q);
    F[L8].setupHS(fs, T(14000), T(4.0f), q);
    F[L9].setupHS(fs, T(6000), T(-4.0f), q);
    F[L9].setGainDB(T(0.8f));
    F[L10].setupLS(fs, T(2500), T(-4.4f), q);
    F[L10].setGainDB(T(-4.3f));
    F[L11].setupHS(fs, T(11000), T(-7.0f), q);
    F[L12].setupHS(fs, T(220), T(-5.4f), q);
    F[L13].setupHS(fs, T(2500), T(2.0f), q);
    F[L13].setGainDB(T(-7.0f));
    F[P1].setupLS(fs, T(560), T(1.0f), q);
    F[P2].setupLS(fs, T(80), T(-1.5f), q);
    F[P3].setupLS(fs, T(2500), T(-2.5f), q);
    F[P4].setupLS(fs, T(530), T(1.5f), q);

    // The loop gain is set against the phase inverter's and output stage's
    // own gains, so the feedback depth stays put when a tweak changes them.
    T c = (T(m_stageLtpPositive.getGainFactor()) + T(m_stageLtpNegative.getGainFactor())) *
        T(m_stageOutput.getGainFactor());
    // A zero or non-finite gain product is replaced by 1, so that the division below gives a
    // finite loop gain.
    if (c == T(0) || !std::isfinite(c))
        c = T(1);
    // With a gain product of 81 and a feedback amount of 1 this is 4.05 / 81 = 0.05; at 162 it is
    // 0.025, and gain times product stays at 4.05.
    m_feedbackGain = T(0.9f) / c * T(4.5f) * T(this->feedbackAmount(s.feedback));
    m_feedbackSample[0] = m_feedbackSample[1] = T(0);

    // A 1.47 M volume pot with 180 pF across it.
    m_brightSplit.setup(fs, T(1470000), T(1.8e-10), T(1), T(-1), false, 0);

    // Each switch clears the other words: of two stored on, the first in this
    // order stays selected.
    if (qvxSwitchIsOn(s.cleanChannel))
        this->setParameterBool(amp_tolvikTierceIds::kClean, true);
    // The tests read the live record, so they see what the switch before them cleared: with clean
    // and ultra both stored on, clean sets the ultra word to 0 and the last test fails.
    if (qvxSwitchIsOn(s.crunchChannel))
        this->setParameterBool(amp_tolvikTierceIds::kCrunch, true);
    if (qvxSwitchIsOn(s.ultraChannel))
        this->setParameterBool(amp_tolvikTierceIds::kUltra, true);
    // Sent through the setters so that the rows' derive steps compute the output and master gains
    // from the record.
    this->setParameterFloat(amp_tolvikTierceIds::kOutputAdjust, qvxSanitizedFloat(s.outputLevel));
    this->setParameterFloat(amp_tolvikTierceIds::kMaster, qvxSanitizedFloat(s.master));
    // Needed even when no switch is stored on: then none of the calls above has reached
    // updateChannel, and the channel filters would lack settings for this sample rate.
    updateChannel();
}

// ---------------------------------------------------------------- processing

template <typename T, int Q>
void amp_tolvikTierce<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // The runner gets the four followers along with the knobs and cuts the block into stretches.
    // Each stretch is given by its offset in the block, which processLoop needs to find its place
    // in the followed gains.
    qvxRunFollowedWithKnobs(
        m_knobReplay, *this, count,
        [&](int32_t from, int32_t n) { qvxRunSampleLoop([&] { processLoop(buffers, from, n, channelCount); }); },
        m_outputFollow, m_channelGainFollow, m_channelVolumeFollow, m_masterFollow);
}

template <typename T, int Q>
void amp_tolvikTierce<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count,
                                         int32_t channelCount)
{
    qvxcGenfilter<T, Q>* F = m_filters;
    const T one = T(1);
    // The pair's inputs flushed in both engines; the output stage's signal
    // quartered and flushed before the supply draws it.
    constexpr qvxcLtpVariant kStage{.stageScale = 0.25f};
    // Each channel runs through the whole stretch before the next begins. Filters and stages keep
    // their history by channel index, and both channels read the same gain positions.
    for (int32_t c = 0; c < channelCount; ++c) {
        T* samples = buffers[c].data() + from;
        for (int32_t n = 0; n < count; ++n) {
            const int32_t at = from + n;
            const T a = m_io.shapeSample(samples[n], c);
            // Tap and sag are taken before the power stage runs and go to the output stage alone.
            // The triodes ahead of it are given a constant 1 as their supply, so sag does not
            // reach them.
            const T t0 = m_supply.getTap(0, c);
            const qvxcSag<T> sag0{m_supply.getSagTap(0, c)};
            const T v = T(m_stageV1B.processSample(double(F[I1].runFirstOrderCarried(a, c)), 1.0, c));
            T y;
            // The clean path has its tone stack and volume here, ahead of V1A, and none of the
            // extra triodes.
            if (m_isClean) {
                y = m_cleanTonestack.processFilterChainSample(
                    F[C2].runFirstOrderCarried(F[C1].runFirstOrderCarried(v, c), c), c);
                y = m_brightSplit.filterSample(y, c);
            } else {
                // The loops step through filter indices, so L1 to L4, L5 to L8 and L10 to L12 must
                // each stay consecutive and in signal order.
                y = v;
// filters in a row, laid out one after another: a loop kept its counter
// and test for each of them in every sample
#pragma GCC unroll 8
                for (int k = L1; k <= L4; ++k)
                    y = F[k].runFirstOrderCarried(y, c);
                y *= m_channelGainFollow.at(at);
            }
            // Both paths share this triode and its two shelves. Clean arrives with its tone
            // already shaped, while crunch and ultra reach their tone stack further on.
            y = F[S2].runFirstOrderCarried(F[S1].runFirstOrderCarried(m_stageV1A.processSample(y, one, c), c), c);
            if (!m_isClean) {
#pragma GCC unroll 8
                for (int k = L5; k <= L8; ++k)
                    y = F[k].runFirstOrderCarried(y, c);
                y = m_stageV2B.processSample(y, one, c);
                // The diode gate sits between V2B and V2A, so it acts on a signal that already
                // carries the channel gain.
                y = F[L9].runFirstOrderCarried(m_diodeGate.processSample(y, c), c);
                y = m_stageV2A.processSample(y, one, c);
#pragma GCC unroll 8
                for (int k = L10; k <= L12; ++k)
                    y = F[k].runFirstOrderCarried(y, c);
                // The second gain comes ahead of V3B and so also sets how hard that triode is
                // driven: an ultra volume of 5 gives 0.3 * 0.08 = 0.024, full volume 0.08.
                y = m_stageV3B.processSample(y * m_channelVolumeFollow.at(at) * T(0.08f), one, c);
                y = (m_isCrunch ? m_crunchTonestack : m_ultraTonestack).processFilterChainSample(y, c);
                y = F[L13].runFirstOrderCarried(y, c);
            }
            y *= T(0.035075f);  // the channel merge
            y = m_stageV3A.processSample(F[P2].runFirstOrderCarried(F[P1].runFirstOrderCarried(y, c), c), one, c);
            // The master acts after the last shared triode and before the phase inverter, so it
            // controls the drive of the power section but not the preamp's distortion.
            const T u = F[P4].runFirstOrderCarried(F[P3].runFirstOrderCarried(y * m_masterFollow.at(at), c), c);

            // The loop runs one sample late: the transformer's last output.
            // The pair on the full supply, the output stage on the sagging one.
            const T e = m_powerStage.template process<kStage>(u, m_feedbackSample[c], qvxcSag<T>{T(0)}, sag0, t0,
                                                              m_feedbackGain, c);
            // The output level lies outside the feedback loop and behind the supply's load, so it
            // scales the result without changing how the power stage behaves.
            samples[n] = m_io.shapeOutputSample(e, c) * m_outputFollow.at(at);
        }
    }
}

// ---------------------------------------------------------------- tweak board

template <typename T, int Q>
int32_t amp_tolvikTierce<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    tolvikTiercePreset& s = this->m_state;
    const char* arrow = "tweak_arrow_right.png";
    // Each entry pairs the stored record with the live stage it describes. The columns follow the
    // order in which processLoop runs the stages, so a change of the circuit there has to be
    // repeated here.
    board->addTubeStage(&s.stageV1B, "Triode (V1B)", &m_stageV1B, 0, 0);
    ++board->m_column;
    board->addTonestack(&s.cleanTonestack, "Tonestack Clean", 0, -1, -1);
    board->addImage(arrow, "", -1, -1);
    ++board->m_column;
    board->addImage("tweak_gain.png", "Clean Gain", -1, -1);
    board->addImage("tweak_gain.png", "Crunch & Lead Gain", -1, -1);
    ++board->m_column;
    board->addTubeStage(&s.stageV1A, "Triode (V1A)", &m_stageV1A, 0, 0);
    ++board->m_column;
    board->addImage(arrow, "", -1, -1);
    board->addTubeStage(&s.stageV2B, "Triode (V2B)", &m_stageV2B, 0, 0);
    ++board->m_column;
    board->addImage(arrow, "", -1, -1);
    board->addImage(arrow, "", -1, -1);
    ++board->m_column;
    board->addImage(arrow, "", -1, -1);
    board->addTubeStage(&s.stageV2A, "Triode (V2A)", &m_stageV2A, 0, 0);
    ++board->m_column;
    board->addImage(arrow, "", -1, -1);
    // The board says Lead where the record and parameters say ultra.
    board->addTonestack(&s.ultraTonestack, "Tonestack Lead", 0, -1, -1);
    ++board->m_column;
    board->addImage(arrow, "", -1, -1);
    board->addTonestack(&s.crunchTonestack, "Tonestack Crunch", 0, -1, -1);
    ++board->m_column;
    board->addImage(arrow, "", -1, -1);
    board->addImage("tweak_gain.png", "Lead & Crunch Volume", -1, -1);
    ++board->m_column;
    board->addImage(arrow, "", -1, -1);
    board->addTubeStage(&s.stageV3B, "Triode (V3B)", &m_stageV3B, 0, 0);
    ++board->m_column;
    // The merge is a picture without a record: its factor is a constant in processLoop and cannot
    // be tweaked.
    board->addImage("tweak_add_2.png", "Channel merge", -1, -1);
    ++board->m_column;
    board->addImage(arrow, "", -1, -1);
    board->addTubeStage(&s.stageV3A, "Triode (V3A)", &m_stageV3A, 0, 0);
    ++board->m_column;
    board->addImage("tweak_gain.png", "Master Volume", -1, -1);
    ++board->m_column;
    board->addTubeStage(&s.stageLtpPositive, "LTP (Positive input)", &m_stageLtpPositive, 0, 0);
    board->addTubeStage(&s.stageLtpNegative, "LTP (Negative input)", &m_stageLtpNegative, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.stageOutput, "Output stage", &m_stageOutput, 0, 0);
    ++board->m_column;
    // The supply, transformer, feedback loop and signal shaping belong to the whole circuit and
    // are added without a further column step.
    board->addPowerSupply(&s.powerSupply, &m_supply);
    board->addOutputTransformer(&s.transformer);
    board->addFeedbackLoop(&s.feedback);
    board->addSignalIO(&s.signalIO, &m_io);
    return 1;
}

// The member templates are defined in this file, so the builds other files link against have to be
// instantiated here: float with 0 and double with 1.
template class amp_tolvikTierce<float, 0>;
template class amp_tolvikTierce<double, 1>;
