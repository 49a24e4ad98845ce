/*
 * Runs a two-channel amplifier: a lead or a rhythm chain of triodes and filters, then a shared
 * triode, a power stage and a presence network that feeds back one sample late. A control id has
 * one word per channel, and m_rhythmChannel picks the binding table that decides which word a
 * setter or getter touches. Derive steps turn a changed word into filter settings and levels, and
 * a channel change sends the new channel's controls again because some parts are shared. OnPrepare
 * builds everything from the record and then sends the stored switches, so it must run before
 * process.
 */
#include "CorvaneTrion/modules/amps/amp_tolvikHexanplus.h"

#include <algorithm>
#include <cmath>

#include "CorvaneTrion/modules/poweramps/presenceNetwork.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxRecordIO.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/filters/qvxcTaper.h"

namespace {

constexpr float kOutputOffset = 40.0f;  // outputAdjust of unity gain

// The controls each channel keeps its own word of, in the order a channel
// change sends them again.
constexpr int32_t kChannelControls[] = {amp_tolvikHexanplusIds::kPost,        amp_tolvikHexanplusIds::kPre,
                                        amp_tolvikHexanplusIds::kAmpBass,     amp_tolvikHexanplusIds::kAmpMid,
                                        amp_tolvikHexanplusIds::kAmpTreble,   amp_tolvikHexanplusIds::kAmpPresence,
                                        amp_tolvikHexanplusIds::kAmpResonance};

}  // namespace

void amp_tolvikHexanplus_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("amp_tolvikHexanplus", amp_tolvikHexanplus, 4);
}

template <typename T, int Q>
amp_tolvikHexanplus<T, Q>::amp_tolvikHexanplus(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleFrame<T, Q, tolvikHexanplusPreset>(engine)
{
    using namespace amp_tolvikHexanplusIds;
    // Pre stays in the list because it retunes filters as well as changing a level. Post and the
    // output level are left out: processLoop reads them from followers sample by sample.
    m_knobReplay.setKnobs({kPre, kAmpBass, kAmpMid, kAmpTreble, kAmpPresence, kAmpResonance});
    // Made once the knob list is in place, and from the body, where virtual calls already resolve
    // to this class.
    this->OnSetPreset(nullptr, 0);
}

// ---------------------------------------------------------------- parameters

template <typename T, int Q>
void amp_tolvikHexanplus<T, Q>::leadPreNetwork(float s, T* corner, T* divider)
{
    // Treats Pre as a 1 M pot with a 1 M resistor across its upper part and another across the
    // whole. With t = 0.5 the upper part is 500 k in parallel with 1 M, about 333 k; with 500 k
    // below it the sum is 833 k and the divider 0.6. In parallel with 1 M that sum is about 455 k,
    // which gives a corner near 745.
    const T t = T(getTaperValue(s / 10.0f, 0.05));
    const T upper = (T(1) - t) * T(1000000);
    // With the pot fully up the upper part is 0, and 1 / upper would divide by zero; 1 ohm stands
    // in for it. That also keeps the sum above 0 when the lower part is 0.
    const T upperP = upper > T(0) ? T(1) / (T(1) / upper + T(1e-6)) : T(1);
    const T lower = t * T(1000000);
    const T sum = upperP + lower;
    const T sumP = sum > T(0) ? T(1) / (T(1) / sum + T(1e-6)) : T(1);
    *corner = T(1) / (std::max(sumP, T(1e-12)) * T(2.9530969e-9f));
    *divider = lower / sum;
}

// One table of 15 rows per channel. kLead and kRhythm are used as indexes into this array, so the
// order of the list must match their values.
template <typename T, int Q>
const std::array<qvxBinding<amp_tolvikHexanplus<T, Q>, tolvikHexanplusPreset>, 15>
    amp_tolvikHexanplus<T, Q>::kBindings[] = {channelBindings(kLead), channelBindings(kRhythm)};

template <typename T, int Q>
bool amp_tolvikHexanplus<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    // The same id reaches another word depending on the channel: kPre is the lead Pre or the
    // rhythm Pre. The choice follows m_rhythmChannel and not the record's switch, so it changes
    // when channelChanged has run.
    return qvxSetBound(*this, this->m_state, kBindings[m_rhythmChannel ? kRhythm : kLead], id, f, i, b);
}

template <typename T, int Q>
bool amp_tolvikHexanplus<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    // Uses the same table as the setter, which channelChanged relies on when it reads a control
    // and sends it back.
    return qvxGetBound(this->m_state, kBindings[m_rhythmChannel ? kRhythm : kLead], id, f, i, b);
}

// The tone steps choose the tonestack by the channel their row carries, not by the selected
// channel, so word and tonestack belong together.
template <typename T, int Q>
void amp_tolvikHexanplus<T, Q>::bassChanged(int32_t channel)
{
    (channel == kRhythm ? m_rhythmTonestack : m_leadTonestack)
        .setBass(qvxSanitizedFloat(bassWord(this->m_state, channel)));
}

template <typename T, int Q>
void amp_tolvikHexanplus<T, Q>::midChanged(int32_t channel)
{
    (channel == kRhythm ? m_rhythmTonestack : m_leadTonestack)
        .setMid(qvxSanitizedFloat(midWord(this->m_state, channel)));
}

template <typename T, int Q>
void amp_tolvikHexanplus<T, Q>::trebleChanged(int32_t channel)
{
    (channel == kRhythm ? m_rhythmTonestack : m_leadTonestack)
        .setTreble(qvxSanitizedFloat(trebleWord(this->m_state, channel)));
}

template <typename T, int Q>
void amp_tolvikHexanplus<T, Q>::postChanged(int32_t channel)
{
    // Dividing by 10 brings the knob to the range the tapers take, so 5 becomes 0.5. The two
    // channels then use different tapers, so the same knob position gives them different levels.
    const float v = qvxSanitizedFloat(postWord(this->m_state, channel));
    if (channel == kRhythm)
        m_rhythmPostLevel = T(getLogTaper01(v / 10.0f));
    else
        m_leadPostLevel = T(getLogTaper03(v / 10.0f));
}

template <typename T, int Q>
void amp_tolvikHexanplus<T, Q>::preChanged(int32_t channel)
{
    const float v = qvxSanitizedFloat(preWord(this->m_state, channel));
    if (channel == kRhythm) {
        m_rhythmGain.setPosition(T(getLogTaper03(v / 10.0f)));
        // Without crunch the voicing shelf depends on the Pre position, so moving the pot alone
        // would leave the shelf set for the old one.
        rhythmVoicingChanged(channel);
    } else {
        T corner, divider;
        leadPreNetwork(v, &corner, &divider);
        // Retunes the filter only when the corner has moved; sending the same Pre again, as a
        // channel change may do, leaves it alone.
        if (corner != m_leadBrightFilter.m_frequency)
            m_leadBrightFilter.setFrequency(corner);
        m_leadPreDivider = divider;
    }
}

template <typename T, int Q>
void amp_tolvikHexanplus<T, Q>::presenceChanged(int32_t channel)
{
    // Both channels share one network. It holds the values of the channel sent last, which is why
    // a channel change must send presence and resonance again.
    m_presence.presence = T(qvxSanitizedFloat(presenceWord(this->m_state, channel)));
    m_presence.update();
}

template <typename T, int Q>
void amp_tolvikHexanplus<T, Q>::resonanceChanged(int32_t channel)
{
    // The row's channel decides which word is read; the target is the shared network in either
    // case.
    m_presence.resonance = T(qvxSanitizedFloat(resonanceWord(this->m_state, channel)));
    m_presence.update();
}

template <typename T, int Q>
void amp_tolvikHexanplus<T, Q>::outputLevelChanged(int32_t)
{
    // A stored value of 40 is unity gain. The word is common to both channels, so the argument is
    // ignored.
    m_outputLevel = this->outputGain(this->m_state.outputAdjust, kOutputOffset);
}

template <typename T, int Q>
void amp_tolvikHexanplus<T, Q>::channelChanged(int32_t)
{
    // Set before the loop, because getter and setter choose their table by it. After a switch to
    // rhythm, kPre then reads the rhythm Pre and runs preChanged for the rhythm channel; set
    // later, the loop would send the old channel's values.
    m_rhythmChannel = qvxSwitchIsOn(this->m_state.rhythmChannel);
    // The newly selected channel's own controls, through the locked
    // getter and setter like any other control change.
    for (int32_t k : kChannelControls) {
        // Starts at 0, so a control the getter does not answer is sent as 0 and not as an
        // undefined value.
        float value = 0.0f;
        this->getParameterFloat(k, &value);
        // The word gets back the value it had; the point is the derive step, which brings the
        // shared network and the channel's levels into line.
        this->setParameterFloat(k, value);
    }
}

template <typename T, int Q>
void amp_tolvikHexanplus<T, Q>::crunchChanged(int32_t channel)
{
    // processLoop tests this copy for every rhythm sample, while the filters that go with it are
    // set in the call below. Both have to change together.
    m_crunch = qvxSwitchIsOn(this->m_state.crunch);
    rhythmVoicingChanged(channel);
}

template <typename T, int Q>
void amp_tolvikHexanplus<T, Q>::rhythmVoicingChanged(int32_t)
{
    const tolvikHexanplusPreset& s = this->m_state;
    const T fs = T(this->getSampleRate());
    const T q = T(0.5);
    // The same taper as in preChanged, so the setups below put the pot where the knob already has
    // it. This lets a crunch change run this step on its own.
    const T t = T(getLogTaper03(qvxSanitizedFloat(s.rhythmPre) / 10.0f));
    if (qvxSwitchIsOn(s.crunch)) {
        // A 1 M pot with 68 pF across it.
        m_rhythmGain.setup(fs, T(1000000), T(6.8e-11), t, T(-1), false, 0);
        m_rhythmVoicingFilter.setupHSm(fs, T(930), T(2.2f), q);
        // 8.656 * log(x) turns a factor into decibels: 0.06125696 is about -24.2 dB, and with the
        // further -4.6 the filter's gain is about -28.8 dB.
        m_rhythmVoicingFilter.setGainDB(T(8.656 * std::log(0.06125696) - 4.6));
        m_rhythmCrunchFilter.setupHSm(fs, T(5750), T(-1.0f), q);
    } else {
        // A 22 k pot: the voicing shelf makes up what the pot takes, up to 10 dB.
        m_rhythmGain.setup(fs, T(22000), T(6.8e-11), t, T(-1), false, 0);
        // The pot's loss in decibels. The logarithm of 0 is minus infinity, so a closed pot gets
        // the silence value instead.
        const T m = t > T(0) ? T(8.656f) * std::log(t) : T(qvxSilenceDb);
        // At t = 1 the loss is 0 dB and g is 0. At t = 0.5 it is about 6 dB, so g is 6 and the
        // shelf gets 7.5. From a loss of 10 dB on, g stays at 10.
        const T g = T(10) - std::max(T(0), m + T(10));
        m_rhythmVoicingFilter.setupHSm(fs, T(430), g + T(1.5f), q);
        m_rhythmVoicingFilter.setGainDB(T(-26.0f));
        // processLoop runs this filter with crunch on or off, so it is made flat here and not
        // skipped.
        m_rhythmCrunchFilter.setupFlat(false);
    }
    // Bright on means no filtering; bright off takes about 5 dB off above the shelf's corner,
    // since 8.656 * log(0.56) is about -5.0.
    if (qvxSwitchIsOn(s.bright))
        m_brightFilter.setupFlat(false);
    else
        m_brightFilter.setupHSm(fs, T(1500), T(8.656 * std::log(0.56)), q);
}

// ---------------------------------------------------------------- preparation

template <typename T, int Q>
void amp_tolvikHexanplus<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "amp_tolvikHexanplus", "OnPrepare"));
    tolvikHexanplusPreset& s = this->m_state;
    const T fs = T(this->getSampleRate());
    const T q = T(0.5);

    // The supply comes first: the tube records take its sagged supply factor and the transformer
    // its influence.
    m_powerSupply.prepare(fs, &s.powerSupply);
    m_signalIO.setup(fs, &s.signalIO);
    // The network's parts: 4.7 k and 39 k, a 10 k presence pot with 133 nF,
    // a 1 M resonance pot with 10 nF.
    setupPresenceNetwork(m_presence, fs, T(4700), T(39000), T(1.33e-7f));

    // Every preparation draws a top-cut corner, so the order is part of the sound.
    struct Stage {
        qvxcTube3<T, Q>* stage;
        qvxcTubeParams* record;
    } stages[] = {{&m_stageV1A, &s.tubeV1A},
                  {&m_stageV1B, &s.tubeV1B},
                  {&m_stageV2B, &s.tubeV2B},
                  {&m_stageV3A, &s.tubeV3A},
                  {&m_stageRhythmTriode, &s.tubeRhythmTriode},
                  {&m_stageV6B, &s.tubeV6B},
                  {&m_stageV5B, &s.tubeV5B},
                  {&m_stageV5A, &s.tubeV5A},
                  {&m_stageV2A, &s.tubeV2A},
                  {&m_ltpPositive, &s.tubeLtpPositive},
                  {&m_ltpNegative, &s.tubeLtpNegative},
                  {&m_outputStage, &s.tubeOutput}};
    // Written into all twelve records before the first stage is prepared, because prepare takes
    // the record and would otherwise work with the former factor.
    for (const Stage& st : stages)
        st.record->saggedSupplyFactor = m_powerSupply.getSaggedSupplyFactor();
    for (const Stage& st : stages) {
        // The output stage stands last in the list, so both halves of the pair are prepared when
        // they are linked, and the link is in place before the output stage's own preparation.
        if (st.stage == &m_outputStage)
            m_ltpPositive.linkNextStage(&m_ltpNegative, T(16000));
        st.stage->prepare(fs, st.record);
    }

    // The fixed filters from here on do not depend on a knob, so they are set once per
    // preparation. Their corners are given against fs, which is why a new sample rate needs them
    // set up again.
    m_rhythmSplitFilter.setupLSm(fs, T(680), T(-3.2f), q);
    m_rhythmSplitFilter.setGainDB(T(-2.8f));
    m_v5aFilter1.setupLSm(fs, T(30), T(7.0f), q);
    m_v5aFilter2.setupLSm(fs, T(220), T(5.2f), q);
    m_v5aFilter3.setupHSm(fs, T(3000), T(4.0f), q);
    m_v5aFilter3.setGainDB(T(-30.7f));
    m_rhythmInputFilter.setupHSm(fs, T(3800), T(-4.0f), q);
    m_leadFilter1.setupHSm(fs, T(4300), T(-1.7f), q);
    m_leadFilter2.setupLSm(fs, T(300), T(-0.7f), q);
    m_leadFilter2.setGainDB(T(0.2f));
    m_leadFilter3.setupHSm(fs, T(470), T(-3.8f), q);
    m_v2bFilter.setupLSm(fs, T(600), T(1.2f), q);
    m_v3aFilter.setupHP(fs, T(20), q);
    m_rhythmFilter1.setupHSm(fs, T(180), T(-10.2f), q);
    m_rhythmFilter1.setGainDB(T(-14.5f));
    m_rhythmFilter2.setupGainHP(fs, T(4600), T(-15.0f), q);
    m_crunchFilter1.setupHP(fs, T(170), q);
    m_crunchFilter2.setupHSm(fs, T(200), T(-1.5f), q);
    m_crunchFilter2.setGainDB(T(0.2f));
    m_crunchFilter3.setupHSm(fs, T(5600), T(-1.3f), q);
    m_channelLowPass.setupLP(fs, T(11500), q);
    m_v1bFilter1.setupHSm(fs, T(240), T(1.2f), q);
    m_v1bFilter2.setupHSm(fs, T(2740), T(-1.0f), q);
    m_v2aFilter.setupLP(fs, T(2000), q);
    m_v2aFilter.setGainDB(T(-2.5f));
    // Holds the corner below half the sample rate. At 44100 the limit is 21609 and 19300 stands;
    // at 32000 the corner becomes 15680.
    m_v5bFilter1.setupLSm(fs, std::min(T(19300), T(0.49) * fs), T(-15.3f), q);
    m_v5bFilter2.setupLSm(fs, T(2), T(23.3f), q);
    m_v5bFilter3.setupHSm(fs, T(2700), T(-1.5f), q);
    m_v5bFilter3.setGainDB(T(-1.05f));
    m_v5bFilter4.setupHSm(fs, T(620), T(0.9f), q);

    // Both tonestacks are set up whichever channel is selected, so a later channel change finds
    // the other one ready.
    m_leadTonestack.setup(fs, &s.leadTonestack);
    m_rhythmTonestack.setup(fs, &s.rhythmTonestack);
    m_transformer.prepare(fs, &s.transformer, false, m_powerSupply.getInfluence());

    // The loop gain is set against the phase inverter's and output stage's
    // own gains, so the feedback depth stays put when a tweak changes them.
    T p = T(m_outputStage.getGainFactor()) * (T(m_ltpPositive.getGainFactor()) + T(m_ltpNegative.getGainFactor()));
    // A product of 0 or a non-finite one would spoil the division; with 1 instead, the loop gain
    // is 5.4 times the feedback amount.
    if (p == T(0) || !std::isfinite(p))
        p = T(1);
    // The product stands below the line: a product of 27 gives 0.9 / 27 * 6, which is 0.2 times
    // the feedback amount.
    m_feedbackGain = T(0.9f) / p * T(6) * T(this->feedbackAmount(s.feedback));
    // The loop starts from silence, so nothing from before the preparation is fed into the new
    // circuit.
    m_feedbackMemory[0] = m_feedbackMemory[1] = T(0);

    // Sending the stored values runs their derive steps, which set the levels, the rhythm voicing
    // and the switches processLoop tests. The channel goes last, because it sends the selected
    // channel's own controls to circuits that have to be set up by then.
    this->setParameterFloat(amp_tolvikHexanplusIds::kOutputAdjust, qvxSanitizedFloat(s.outputAdjust));
    this->setParameterBool(amp_tolvikHexanplusIds::kBright, qvxSwitchIsOn(s.bright));
    this->setParameterBool(amp_tolvikHexanplusIds::kCrunch, qvxSwitchIsOn(s.crunch));
    this->setParameterBool(amp_tolvikHexanplusIds::kRhythmChannel, qvxSwitchIsOn(s.rhythmChannel));

    // The bright high pass ends at the corner the stored lead Pre gives, so
    // a change of rate (a new preparation) leaves the tone as it was.
    T corner, divider;
    // Computed from the record, because the lead Pre is not among the controls sent above when the
    // rhythm channel is selected. Only the corner is used here; preChanged stores the divider.
    leadPreNetwork(qvxSanitizedFloat(s.leadPre), &corner, &divider);
    // A full setup is needed, since setFrequency in preChanged is given no sample rate.
    m_leadBrightFilter.setupHP(fs, corner, q);
}

// ---------------------------------------------------------------- processing

template <typename T, int Q>
void amp_tolvikHexanplus<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // The four followers carry the levels processLoop multiplies by: the output level, the two
    // Post levels and the lead Pre divider. They are handed over with the whole block, so a piece
    // reads them by its position in the block.
    qvxRunFollowedWithKnobs(
        m_knobReplay, *this, count,
        [&](int32_t from, int32_t n) { qvxRunSampleLoop([&] { processLoop(buffers, from, n, channelCount); }); },
        m_outputFollow, m_leadPostFollow, m_rhythmPostFollow, m_leadPreFollow);
}

template <typename T, int Q>
void amp_tolvikHexanplus<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count,
                                            int32_t channelCount)
{
    // The pair's inputs flushed in both engines; the output stage's signal
    // quartered and flushed before the supply draws it.
    constexpr qvxcLtpVariant kStage{.stageScale = 0.25f};
    for (int32_t c = 0; c < channelCount; ++c) {
        T* samples = buffers[c].data() + from;
        for (int32_t n = 0; n < count; ++n) {
            // The followers count from the start of the block while samples already points at the
            // piece, so the two need different indexes: in a piece from 32, sample 5 is 37 for the
            // followers.
            const int32_t at = from + n;
            const T h = T(0.98f) * m_signalIO.shapeSample(samples[n], c);
            // the stages weigh their tables by the sags, the transformer feels the level
            const T S = m_powerSupply.getTap(0, c);
            // Tap 3 serves V1A, V1B, V2A and the two rhythm triodes; tap 2 serves V2B, V5B, V5A
            // and V3A; taps 1 and 0 go to the power stage. They are read before the power stage
            // runs, so its load shows from the next sample on.
            const qvxcSag<T> sag0{m_powerSupply.getSagTap(0, c)};
            const qvxcSag<T> sag1{m_powerSupply.getSagTap(1, c)};
            const qvxcSag<T> sag2{m_powerSupply.getSagTap(2, c)};
            const qvxcSag<T> sag3{m_powerSupply.getSagTap(3, c)};
            const T a = m_stageV1A.processSample(h, sag3, c);
            T t;
            // Only the selected channel's tubes and filters run; those of the other channel do not
            // advance.
            if (m_rhythmChannel) {
                T r = m_rhythmInputFilter.runFirstOrderCarried(a, c);
                if (m_crunch) {
                    r = m_crunchFilter3.runFirstOrderCarried(
                        m_crunchFilter2.runFirstOrderCarried(m_crunchFilter1.runFirstOrderCarried(r, c), c), c);
                    // The lead path uses this same low pass. One path runs per sample, so the
                    // filter's state moves on at most once per sample.
                    r = m_channelLowPass.runFirstOrderCarried(r, c);
                } else {
                    const T u = m_rhythmFilter1.runFirstOrderCarried(r, c);
                    r = m_rhythmFilter2.runFirstOrderCarried(u, c);
                    // Blends part of the filter's input back into its output. With an input of 1,
                    // an output of 0.4 and a band level of 0.25 the result is 0.55; a level of 0
                    // leaves the output as it is and 1 restores the input.
                    r = r + (u - r) * m_rhythmFilter2.m_bandLevel;
                }
                r = m_rhythmSplitFilter.runFirstOrderCarried(m_rhythmGain.filterSample(r, c), c);
                // The first rhythm triode feeds V6B through a fixed loss of about 4.5 percent,
                // both on the same sag.
                r = m_stageV6B.processSample(T(0.954841f) * m_stageRhythmTriode.processSample(r, sag3, c), sag3, c);
                r = m_rhythmCrunchFilter.runFirstOrderCarried(
                    m_rhythmVoicingFilter.runFirstOrderCarried(m_brightFilter.runFirstOrderCarried(r, c), c), c);
                t = m_rhythmTonestack.processFilterChainSample(r, c) * m_rhythmPostFollow.at(at);
            } else {
                T l = m_leadBrightFilter.runFirstOrderCarried(m_channelLowPass.runFirstOrderCarried(a, c), c);
                l = m_leadFilter3.runFirstOrderCarried(
                    m_leadFilter2.runFirstOrderCarried(m_leadFilter1.runFirstOrderCarried(l, c), c), c);
                // The lead Pre acts twice: its corner in m_leadBrightFilter above, and its divider
                // here as the level into V1B, which decides how hard the following stages are
                // driven.
                l = m_stageV1B.processSample(l * m_leadPreFollow.at(at), sag3, c);
                l = m_v1bFilter2.runFirstOrderCarried(m_v1bFilter1.runFirstOrderCarried(l, c), c);
                l = m_stageV2A.processSample(l, sag3, c);
                l = m_stageV2B.processSample(m_v2aFilter.runFirstOrderCarried(l, c), sag2, c);
                l = m_stageV5B.processSample(m_v2bFilter.runFirstOrderCarried(l, c), sag2, c);
                l = m_v5bFilter4.runFirstOrderCarried(
                    m_v5bFilter3.runFirstOrderCarried(
                        m_v5bFilter2.runFirstOrderCarried(m_v5bFilter1.runFirstOrderCarried(l, c), c), c),
                    c);
                l = m_stageV5A.processSample(l, sag2, c);
                l = m_v5aFilter3.runFirstOrderCarried(
                    m_v5aFilter2.runFirstOrderCarried(m_v5aFilter1.runFirstOrderCarried(l, c), c), c);
                t = m_leadTonestack.processFilterChainSample(l, c) * m_leadPostFollow.at(at);
            }
            // The channels meet here. Both have passed their tonestack and Post level, and what
            // follows is the same circuit for either.
            const T v = m_stageV3A.processSample(m_v3aFilter.runFirstOrderCarried(t, c), sag2, c);

            // The loop runs one sample late: the transformer's last output.
            const T f = m_presence.processSample(m_feedbackMemory[c], c);
            // The filtered value goes back into the same cell because the power stage is handed
            // that cell together with the loop gain.
            m_feedbackMemory[c] = f;
            const T y = m_powerStage.template process<kStage>(v, m_feedbackMemory[c], sag1, sag0, S, m_feedbackGain, c);
            samples[n] = m_signalIO.shapeOutputSample(y, c) * m_outputFollow.at(at);
        }
    }
}

// ---------------------------------------------------------------- tweak board

template <typename T, int Q>
int32_t amp_tolvikHexanplus<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    tolvikHexanplusPreset& s = this->m_state;
    const char* arrow = "tweak_arrow_right.png";
    board->addTubeStage(&s.tubeV1A, "Input stage (V1A)", &m_stageV1A, 0, 0);
    ++board->m_column;
    // Lead and rhythm stages share columns at the same depth of their chains: V1B stands with the
    // first rhythm triode and V2A with V6B.
    board->addTubeStage(&s.tubeV1B, "Triode (V1B)", &m_stageV1B, 0, 0);
    board->addTubeStage(&s.tubeRhythmTriode, "Triode", &m_stageRhythmTriode, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tubeV2A, "Triode (V2A)", &m_stageV2A, 0, 0);
    board->addTubeStage(&s.tubeV6B, "Triode (V6B)", &m_stageV6B, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tubeV2B, "Triode (V2B)", &m_stageV2B, 0, 0);
    board->addImage(arrow, nullptr, -1, -1);
    ++board->m_column;
    board->addTubeStage(&s.tubeV5B, "Triode (V5B)", &m_stageV5B, 0, 0);
    board->addImage(arrow, nullptr, -1, -1);
    ++board->m_column;
    board->addTubeStage(&s.tubeV5A, "Triode (V5A)", &m_stageV5A, 0, 0);
    board->addImage(arrow, nullptr, -1, -1);
    ++board->m_column;
    board->addImage(arrow, nullptr, -1, -1);
    ++board->m_column;
    // Both tonestacks are shown whichever channel is selected, each tied to its own part of the
    // record.
    board->addTonestack(&s.leadTonestack, "Tonestack (Lead)", 0, -1, -1);
    board->addTonestack(&s.rhythmTonestack, "Tonestack (Rythm)", 0, -1, -1);
    ++board->m_column;
    board->addImage(arrow, nullptr, -1, -1);
    ++board->m_column;
    board->addTubeStage(&s.tubeV3A, "Triode (V3A)", &m_stageV3A, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tubeLtpPositive, "LTP (Positive input)", &m_ltpPositive, 0, 0);
    board->addTubeStage(&s.tubeLtpNegative, "LTP (Negative input)", &m_ltpNegative, 0, 0);
    ++board->m_column;
    board->addTubeStage(&s.tubeOutput, "Output stage", &m_outputStage, 0, 0);
    ++board->m_column;
    // The supply, transformer, feedback and signal settings share the last column. The transformer
    // and the feedback loop are passed as records alone, without a live object.
    board->addPowerSupply(&s.powerSupply, &m_powerSupply);
    board->addOutputTransformer(&s.transformer);
    board->addFeedbackLoop(&s.feedback);
    board->addSignalIO(&s.signalIO, &m_signalIO);
    return 1;
}

// The two engines' versions of the class; the definitions above are compiled for these
// combinations.
template class amp_tolvikHexanplus<float, 0>;
template class amp_tolvikHexanplus<double, 1>;
