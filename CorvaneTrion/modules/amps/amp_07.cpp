/*
 * Models a two-channel tube amplifier, from the parameter record down to each output sample.
 * Parameter calls write a word of the shared record and run a derive step that moves the matching
 * pot, filter or gain. The mode word is turned into five switches, which decide the channel the
 * knobs address, the tube stages that run, the voicing filters and the feedback. OnPrepare has to
 * run before audio, since it sets up the parts at the sample rate and then applies the mode. Audio
 * goes through processChannel to channelLoop, which picks one of two builds of blockLoop, and that
 * works on the samples in place.
 */
#include "CorvaneTrion/modules/amps/amp_07.h"

#include <algorithm>
#include <cmath>

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/circuit/qvxcTubeGroup.h"
#include "dsp/circuit/qvxcTubeTypes.h"

namespace {

// Loads the tube type first and sets coupling and supply after it, so the caller's two values are
// the ones that stand. Callers set their remaining fields after this call for the same reason.
void triodeStage(qvxcTubeParams& t, float coupling, float supply)
{
    qvxcTubeTypes::loadTubeType(1, &t);
    t.couplingHz = coupling;
    t.supplyVolt = supply;
}

}  // namespace

void amp_07_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("amp_07", amp_07, 4);
}

// The six replayed ids are the rows whose part is the channel: the same id means another word once
// the mode changes channel. Output level is one word for both channels and stays out of the list.
// OnSetPreset comes before deriveSwitches because the switches are read from the mode it leaves in
// the record.
template <typename T, int Q>
amp_07<T, Q>::amp_07(qvxcGenericNative<T, Q>* engine) : qvxcGenericAmp<T, Q, amp_07Preset>(engine)
{
    this->m_knobReplay.setKnobs({qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kTreble,
                                 qvxcGenericAmpIds::kPresence, amp_07Ids::kDrive, amp_07Ids::kGain1});
    this->followGains({&m_outputFollow});
    this->OnSetPreset(nullptr, 0);
    // The knobs address a channel before the first prepare too.
    deriveSwitches(this->m_state.mode);
}

template <typename T, int Q>
void amp_07<T, Q>::writeDefaults()
{
    amp_07Preset& s = this->m_state;
    qvxAmpSignalIODefaults(s.signalIO, 0.2f);
    s.redGain = 5.0f;
    s.orangeGain = 5.0f;
    s.outputLevel = 0.0f;
    s.orangeDrive = 7.0f;
    s.redDrive = 7.0f;
    s.nfbAmount = 1.0f;
    // Mode 2 is Orange with the normal stages and the feedback switched off, so the nfbAmount
    // above has no effect on the loop gain until mode 0, 1 or 4 is chosen.
    s.mode = 2;
    // The pairs hold pointers, so the copies made by the loop still write into the record. Both
    // stacks start with equal knobs and differ in modelId alone, 5 for Orange and 6 for Red.
    for (auto [stack, model] : {std::pair{&s.orangeTonestack, 5}, std::pair{&s.redTonestack, 6}}) {
        stack->bass = 7.0f;
        stack->mid = 7.0f;
        stack->treble = 7.0f;
        stack->control4 = 5.0f;
        stack->modelId = model;
    }
    s.orangePresence = 5.0f;
    s.redPresence = 5.0f;

    qvxcTubeParams& v1 = s.inputV1A;
    triodeStage(v1, 6.0f, 402.0f);
    v1.cathodeTrebleBoost = 1.1f;
    v1.cathodeResistor = 1.8f;
    v1.cathodeCapacitor = 1.0f;
    v1.plateLoad = 220.0f;
    v1.gridResistor = 1.0f;
    // Copied once V1A is complete, so the Clean version takes over its supply, plate load and
    // cathode values, and a later change to those above changes both. The softness and the
    // unbypassed cathode below set it apart; the coupling repeats V1A's 6 Hz.
    s.inputV1AClean = v1;
    s.inputV1AClean.couplingHz = 6.0f;
    s.inputV1AClean.clipSoftness = 0.0f;
    s.inputV1AClean.cathodeUnbypassed = QVX_SWITCH_ON;
    qvxcTubeParams& v2a = s.triodeV2A;
    triodeStage(v2a, 45.0f, 406.0f);
    v2a.cathodeTrebleBoost = 1.2f;
    v2a.cathodeResistor = 1.8f;
    v2a.cathodeCapacitor = 1.65f;
    v2a.plateLoad = 100.0f;
    v2a.gridResistor = 555.0f;
    // The same scheme as for V1A: a copy, then the differences. Coupling drops from 45 to 5 Hz and
    // the grid resistor from 555 to 470.
    s.triodeV2AClean = v2a;
    s.triodeV2AClean.couplingHz = 5.0f;
    s.triodeV2AClean.gridResistor = 470.0f;
    s.triodeV2AClean.cathodeUnbypassed = QVX_SWITCH_ON;
    qvxcTubeParams& v2b = s.triodeV2B;
    triodeStage(v2b, 25.0f, 406.0f);
    v2b.dynamicBiasAmount = 3.0f;
    v2b.cathodeResistor = 39.0f;
    v2b.plateLoad = 100.0f;
    v2b.gridResistor = 320.0f;
    v2b.cathodeUnbypassed = QVX_SWITCH_ON;
    qvxcTubeParams& v3a = s.triodeV3A;
    triodeStage(v3a, 10.0f, 422.0f);
    v3a.cathodeResistor = 1.8f;
    v3a.cathodeCapacitor = 1.0f;
    v3a.plateLoad = 220.0f;
    v3a.gridResistor = 220.0f;
    s.triodeV3AClean = v3a;
    s.triodeV3AClean.couplingHz = 1.0f;
    s.triodeV3AClean.cathodeUnbypassed = QVX_SWITCH_ON;
    // Both halves of the pair share these values except the plate load, where the pointer
    // comparison gives the positive half 82 and the negative half 90.
    for (qvxcTubeParams* t : {&s.ltpPositive, &s.ltpNegative}) {
        triodeStage(*t, 30.0f, 422.0f);
        t->dynamicBiasAmount = 2.0f;
        t->cathodeResistor = 2.35f;
        t->plateLoad = t == &s.ltpPositive ? 82.0f : 90.0f;
        t->gridResistor = 2.0f;
        t->cathodeUnbypassed = QVX_SWITCH_ON;
    }
    qvxcTubeParams& out = s.outputStage;
    qvxcTubeTypes::loadTubeType(15, &out);
    out.supplyVolt = 454.0f;
    out.biasClass = 1.0f;
    out.configuration = 2;
    out.cathodeResistor = 0.0f;
    out.plateLoad = 4.0f;
    out.cathodeUnbypassed = QVX_SWITCH_ON;

    qvxcPowerSupply<float, 0>::loadTemplate(3, &s.powerSupply);
    s.powerSupply.filterTapCapacitorUf = 5.0f;
    s.outputTransformer.matching = 5;
    s.outputTransformer.primaryHighPass = 10.0f;
    s.outputTransformer.secondaryLowPass = 12000.0f;
    s.outputTransformer.directContribution = 0.05f;
    s.outputTransformer.matchingCoefficient = -1.0f;
    s.outputTransformer.fluxLeakage = 0.0003f;
}

// Modes 0 to 2 are Orange, and 1 is the one Clean mode. Feedback is on in 0, 1 and 4. For example,
// mode 3 gives Red with its presence shelf, normal stages and no feedback. The Clean stages follow
// from m_normalStages being false, not from m_cleanMode, so a mode outside the range runs them
// with the Red pots and stack.
template <typename T, int Q>
void amp_07<T, Q>::deriveSwitches(int32_t mode)
{
    m_orangeChannel = mode == 0 || mode == 1 || mode == 2;
    m_redPresenceOn = mode == 3 || mode == 4;
    m_normalStages = mode == 0 || mode == 2 || mode == 3 || mode == 4;
    m_cleanMode = mode == 1;
    m_feedbackOn = mode == 0 || mode == 1 || mode == 4;
}

// Serves as the derive step of the mode rows, whose part is the mode number, and is also called by
// presenceChanged and OnPrepare. The switches are derived first because the filter rows and the
// presence branch below depend on them.
template <typename T, int Q>
void amp_07<T, Q>::applyMode(int32_t mode)
{
    deriveSwitches(mode);
    const T fs = this->rate();
    enum Shape { Flat, LS, HS };
    struct Voice {
        Shape shape;
        float hz, dB, outDb;
    };
    // A flat voice returns early and ignores its other numbers. For the shelves, the output gain
    // is applied after the setup, and just where it is not zero.
    auto set = [&](qvxcGenfilter<T, Q>& f, const Voice& v) {
        if (v.shape == Flat) {
            f.setupFlat(false);
            return;
        }
        if (v.shape == LS)
            f.setupLSm(fs, T(v.hz), T(v.dB), T(0.5f));
        else
            f.setupHSm(fs, T(v.hz), T(v.dB), T(0.5f));
        if (v.outDb != 0.0f)
            f.setGainDB(T(v.outDb));
    };
    const Voice flat{Flat, 0, 0, 0};
    // Indexed by m_normalStages: row 0 belongs to the Clean stages, row 1 to the normal ones.
    // These three filters follow V1A.
    const Voice input[2][3] = {{{LS, 25, 0.6f, 0}, {LS, 900, -2.3f, 0}, {LS, 4660, -5, -3.03f}},
                               {flat, flat, {LS, 90, -2.2f, -0.75f}}};
    for (int k = 0; k < 3; ++k)
        set(m_voicing[k], input[m_normalStages][k]);
    // Filter 3 follows V2A, 4 and 5 follow V2B, and 6 follows V3A, the same in all modes.
    const Voice middle[4] = {
        {LS, 25, 0.6f, -3.15f}, {HS, 6000, -20.5f, -4.4f}, {HS, 18000, -4, 0}, {LS, 60, 0.5f, 0.6f}};
    for (int k = 0; k < 4; ++k)
        set(m_voicing[3 + k], middle[k]);
    // Orange with feedback, Orange without, Red.
    const Voice channel[3][4] = {{{LS, 8700, -17, -2.26f}, {LS, 600, 12, 0}, {LS, 170, 8, 0}, flat},
                                 {{LS, 5000, -10, -1.75f}, {LS, 225, 11.5f, 0}, flat, flat},
                                 {{HS, 4000, 14, 8.8f}, {LS, 2000, -2.8f, 0}, {LS, 320, 11, 0}, {LS, 60, 3, 0}}};
    // Modes 0 and 1 take row 0 and mode 2 takes row 1. Red takes row 2 whether its feedback is on
    // or off. The four filters sit between the tone stack and the drive pot.
    const int row = !m_orangeChannel ? 2 : m_feedbackOn ? 0 : 1;
    for (int k = 0; k < 4; ++k)
        set(m_voicing[7 + k], channel[row][k]);
    // Filters 11 and 12 belong to the positive half of the pair, 13 and 14 to the negative. The
    // shelves are alike, but the output gains of 0.4 and -0.9 dB set the halves 1.3 dB apart.
    const Voice pair[4] = {{HS, 420, -2.8f, 0.4f}, {HS, 10000, 3, 0}, {HS, 420, -2.8f, -0.9f}, {HS, 10000, 3, 0}};
    for (int k = 0; k < 4; ++k)
        set(m_voicing[11 + k], pair[k]);

    const amp_07Preset& s = this->m_state;
    if (m_orangeChannel) {
        // Orange presence moves the power section's pot along a curve, with h = 0.3^(2u). A value
        // of 5 gives u = 0.5, h = 0.3 and position 0.7; 0 gives position 0, and 10 gives h = 0.09
        // and position 0.91. The clamp keeps the position within 0 to 0.91.
        const T u = std::clamp(T(this->used(s.orangePresence)) / T(10), T(0), T(1));
        const T h = std::exp(std::log(T(0.3f)) * T(2) * u);
        m_power.m_presence.setPosition((T(1) - h) * T(10) * T(0.1f));
    } else {
        qvxPresenceShelf(m_redPresenceShelf, fs, this->knob(s.redPresence));
    }
}

template <typename T, int Q>
constexpr typename amp_07<T, Q>::Bindings amp_07<T, Q>::channelBindings(int32_t channel)
{
    return {{
        {.id = qvxcGenericAmpIds::kBass, .part = channel, .number = bassWord, .derive = &amp_07::bassChanged},
        {.id = qvxcGenericAmpIds::kMid, .part = channel, .number = midWord, .derive = &amp_07::midChanged},
        {.id = qvxcGenericAmpIds::kTreble, .part = channel, .number = trebleWord, .derive = &amp_07::trebleChanged},
        {.id = amp_07Ids::kDrive, .part = channel, .number = driveWord, .derive = &amp_07::driveChanged},
        {.id = qvxcGenericAmpIds::kOutputLevel, .number = levelWord, .derive = &amp_07::updateOutputGain},
        {.id = amp_07Ids::kGain1, .part = channel, .number = gainWord, .derive = &amp_07::gainChanged},
        {.id = qvxcGenericAmpIds::kPresence,
         .part = channel,
         .number = presenceWord,
         .derive = &amp_07::presenceChanged},
        // The voicings are radio buttons: switching one on selects its mode.
        {.id = amp_07Ids::kModes[0], .part = 0, .choice = modeWord, .derive = &amp_07::applyMode},
        {.id = amp_07Ids::kModes[1], .part = 1, .choice = modeWord, .derive = &amp_07::applyMode},
        {.id = amp_07Ids::kModes[2], .part = 2, .choice = modeWord, .derive = &amp_07::applyMode},
        {.id = amp_07Ids::kModes[3], .part = 3, .choice = modeWord, .derive = &amp_07::applyMode},
        {.id = amp_07Ids::kModes[4], .part = 4, .choice = modeWord, .derive = &amp_07::applyMode},
    }};
}

template <typename T, int Q>
const typename amp_07<T, Q>::Bindings amp_07<T, Q>::kBindings[2] = {channelBindings(0), channelBindings(1)};

// The table is chosen by the channel playing when the call starts. In mode 2 kGain1 writes
// orangeGain; once mode 3 is selected, the same id writes redGain. The mode rows are identical in
// both tables, so a switch works from either channel.
template <typename T, int Q>
bool amp_07<T, Q>::setParameter(int32_t id, float value, int32_t intValue, bool boolValue)
{
    return qvxSetBound(*this, this->m_state, kBindings[m_orangeChannel], qvxAmpBaseId(id), value, intValue, boolValue);
}

template <typename T, int Q>
bool amp_07<T, Q>::getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue)
{
    return qvxGetBound(this->m_state, kBindings[m_orangeChannel], qvxAmpBaseId(id), value, intValue, boolValue);
}

// The stack's own copy of the knob gets the stored word sanitised.
template <typename T, int Q>
void amp_07<T, Q>::toneChanged(int32_t channel, int32_t knob)
{
    qvxToneKnobCopied(channel == 1 ? m_orangeTonestack : m_redTonestack, stackWords(this->m_state, channel), knob);
}

// The Orange drive moves the Clean mode's pot with its own.
template <typename T, int Q>
void amp_07<T, Q>::driveChanged(int32_t channel)
{
    const T position = this->travel(driveWord(this->m_state, channel));
    if (channel == 1) {
        m_cleanDrivePot.setPosition(position);
        m_orangeDrivePot.setPosition(position);
    } else {
        m_redDrivePot.setPosition(position);
    }
}

template <typename T, int Q>
void amp_07<T, Q>::gainChanged(int32_t channel)
{
    (channel == 1 ? m_orangeGainPot : m_redGainPot).setPosition(this->travel(gainWord(this->m_state, channel)));
}

// The sample loop does not read this member directly but through m_outputFollow, which is bound to
// it and registered in the constructor.
template <typename T, int Q>
void amp_07<T, Q>::updateOutputGain(int32_t)
{
    m_power.m_outputGain = this->outputGain(this->m_state.outputLevel, 55.0f);
}

// The order matters. The supply is prepared first, as its sag factor has to be in the tube records
// before the stages are prepared from them.
template <typename T, int Q>
void amp_07<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "amp_07", "OnPrepare"));
    amp_07Preset& s = this->m_state;
    ltpPowerSection<T, Q>& pw = m_power;
    const T fs = this->rate();
    m_inputRamp = T(0);
    m_io.setup(fs, &s.signalIO);
    pw.m_supply.prepare(fs, &s.powerSupply);
    // The first seven entries must keep the order of stages[] below, because the prepare loop
    // pairs the two arrays by index. The last three belong to the power section.
    qvxcTubeParams* blocks[] = {&s.inputV1A,  &s.inputV1AClean,  &s.triodeV2A,   &s.triodeV2AClean, &s.triodeV2B,
                                &s.triodeV3A, &s.triodeV3AClean, &s.ltpPositive, &s.ltpNegative,    &s.outputStage};
    for (qvxcTubeParams* t : blocks)
        t->saggedSupplyFactor = pw.m_supply.getSaggedSupplyFactor();
    const T orangeDrive = this->travel(s.orangeDrive);
    m_cleanDrivePot.setup(fs, T(1000000), T(82e-12f), orangeDrive, T(82000), true, 0);
    m_orangeDrivePot.setup(fs, T(1000000), T(1e-9f), orangeDrive, T(-1), true, 0);
    m_redDrivePot.setup(fs, T(1000000), T(1e-9f), this->travel(s.redDrive), T(-1), true, 0);
    m_orangeGainPot.setup(fs, T(1000000), T(1e-9f), this->travel(s.orangeGain), T(-1), true, 0);
    m_redGainPot.setup(fs, T(1000000), T(1e-9f), this->travel(s.redGain), T(-1), true, 0);
    this->setParameterFloat(qvxcGenericAmpIds::kOutputAdjust, this->used(s.outputLevel));
    m_orangeTonestack.setup(fs, &s.orangeTonestack);
    m_redTonestack.setup(fs, &s.redTonestack);
    qvxcTube3<T, Q>* stages[] = {&m_inputV1A,  &m_inputV1AClean, &m_triodeV2A,     &m_triodeV2AClean,
                                 &m_triodeV2B, &m_triodeV3A,     &m_triodeV3AClean};
    for (int k = 0; k < 7; ++k)
        stages[k]->prepare(fs, blocks[k]);
    pw.prepareStages(fs, &s.ltpPositive, &s.ltpNegative, fs, &s.outputStage, fs);
    pw.prepareTransformer(fs, &s.outputTransformer, s.outputStage);
    pw.clearFeedback();
    pw.m_presence.setup(fs, T(25000), T(1e-7f), this->travel(s.orangePresence), T(4700), false, 1);
    pw.setFeedbackGain(T(0.9f), T(7.5f), true, this->feedbackAmount(s.nfbAmount));
    // Comes last: it sets up the voicing filters at the new rate, and in the Orange modes it
    // replaces the plain knob travel given to the presence pot above with the curved position.
    applyMode(s.mode);
}

template <typename T, int Q>
void amp_07<T, Q>::processChannel(T* x, int32_t count, int c)
{
    qvxRunSampleLoop([&] { channelLoop(x, count, c); });
}

// The choice is made for each channel's call. In the block where the ramp reaches 1, channel 0 may
// run the general loop and channel 1, starting from the finished ramp, the held one.
template <typename T, int Q>
void amp_07<T, Q>::channelLoop(T* x, int32_t count, int c)
{
    // The ramp only rises, and nothing the settings change moves within a block.
    if (m_inputRamp >= T(1) && !m_outputFollow.moving() && m_io.m_inputChainLength == 0 &&
        m_io.m_outputChainLength == 0) {
        m_heldOutputGain = m_outputFollow.at(0);
        blockLoop<true>(x, count, c);
    } else {
        blockLoop<false>(x, count, c);
    }
}

// Runs one channel's block sample by sample. Stage versions and pots are picked once, before the
// loop, so a version that is not chosen is not stepped and keeps its state. With held true, the
// compiler drops the ramp step, the signal chains and the gain lookup.
template <typename T, int Q>
template <bool held>
void amp_07<T, Q>::blockLoop(T* x, int32_t count, int c)
{
    ltpPowerSection<T, Q>& pw = m_power;
    qvxcGenfilter<T, Q>* v = m_voicing;
    // The switches, the ramp and the levels in locals: as members, each was
    // loaded again in every sample, after the push-pull step's call and the
    // stores to x that might reach them.
    const bool orange = m_orangeChannel, normal = m_normalStages, clean = m_cleanMode, redPresence = m_redPresenceOn;
    T ramp = m_inputRamp;
    const T inputLevel = m_io.m_inputLevel;
    const T heldOutputGain = m_heldOutputGain;
    qvxcTube3<T, Q>& v1 = m_normalStages ? m_inputV1A : m_inputV1AClean;
    qvxcTube3<T, Q>& v3 = m_normalStages ? m_triodeV3A : m_triodeV3AClean;
    qvxcSignalSplit<T, Q>& gainPot = m_orangeChannel ? m_orangeGainPot : m_redGainPot;
    // Outside Clean mode the drive pot acts as a plain factor, its m_mix read once per block. In
    // Clean mode the pot's filter runs in the loop instead and this value goes unused.
    const T driveRatio = (m_orangeChannel ? m_orangeDrivePot : m_redDrivePot).m_mix;
    // Zero in modes 2 and 3, the set gain in modes 0 and 4, twice that in mode 1.
    const T loopGain = !m_feedbackOn ? T(0) : m_cleanMode ? T(2) * pw.m_feedbackGain : pw.m_feedbackGain;
    // Pair inputs flushed in both engines; the supply draws a fifth of the output stage's signal.
    constexpr qvxcLtpVariant kStage{.oversampledPair = true, .drawScale = 0.2f, .carriedTransformer = true};
    // The feedback lives per channel and carries over between blocks, so the local copy must be
    // written back after the loop.
    T F = pw.m_feedback[c];
    // The pair's two halves take their inputs at the same point: they step
    // side by side, each phase's voicing filters in its lane behind its half.
    qvxcTubeGroup<T, Q, 2, true, 0, 2> pair(
        {&pw.m_positive, &pw.m_negative}, c, {},
        {{{{{&v[11], false}, {&v[12], false}}}, {{{&v[13], false}, {&v[14], false}}}}}, {pw.m_stage.kPhaseGain, T(1)});
    // and drive the push-pull stage, whose two phases pass to twice the rate
    // and read its tables in the same lanes
    pair.drivePushPull(pw.m_output);
    for (int32_t j = 0; j < count; ++j) {
        // The step comes before the first use, so a restart begins at 0.001 and takes about 1000
        // samples, some 21 ms at 48 kHz. The ramp scales both the input and the output.
        if (!held && ramp < T(1))
            ramp += T(0.001f);
        // with no section switched on the input stage is its level alone
        const T a = held ? x[j] * ramp * inputLevel : m_io.shapeSample(x[j] * ramp, c);
        // The stages take the taps' sags as the supply holds them: near full
        // charge 1 - level would round them to the level's steps.
        const T s0 = pw.m_supply.getTap(0, c);
        // The taps are read at the head of the sample, before the output stage draws on the
        // supply. Tap 3 serves V1A, tap 2 serves V2A and V2B, tap 1 serves V3A and the pair, and
        // tap 0 the output stage.
        const qvxcSag<T> sag0{pw.m_supply.getSagTap(0, c)};
        const qvxcSag<T> sag1{pw.m_supply.getSagTap(1, c)};
        const qvxcSag<T> sag2{pw.m_supply.getSagTap(2, c)};
        const qvxcSag<T> sag3{pw.m_supply.getSagTap(3, c)};
        T t = v1.processSample(a, sag3, c);
        // The calls nest, so the innermost filter runs first: 0, then 1, then 2.
        t = v[2].runFirstOrderCarried(v[1].runFirstOrderCarried(v[0].runFirstOrderCarried(t, c), c), c);
        t = gainPot.filterSample(t, c);
        // The two factors of the normal stage make about 1.155 together, or 1.25 dB; the Clean
        // stage goes without them.
        t = normal ? m_triodeV2A.processSample(t, sag2, c) * T(1.122465f) * T(1.029303f)
                   : m_triodeV2AClean.processSample(t, sag2, c);
        t = v[3].runFirstOrderCarried(t, c);
        t = m_triodeV2B.template processSampleOversampled<true>(t, sag2, c);
        t = v[5].runFirstOrderCarried(v[4].runFirstOrderCarried(t, c), c);
        // V3A is driven beyond its tables in a good share of its samples
        t = v[6].runFirstOrderCarried(v3.template processSampleOversampled<true>(t, sag1, c), c);
        t = orange ? m_orangeTonestack.processFilterChainSample(t, c)
                   : m_redTonestack.processFilterChainSample(t, c) * T(0.15f);
// filters in a row, laid out one after another: a loop kept its counter
// and test for each of them in every sample
#pragma GCC unroll 8
        for (int k = 7; k <= 10; ++k)
            t = v[k].runFirstOrderCarried(t, c);
        if (redPresence)
            t = m_redPresenceShelf.runFirstOrderCarried(t, c);
        t = clean ? m_cleanDrivePot.filterSample(t, c) : t * driveRatio;
        if (orange) {
            F = qvxPresenceLoop(pw, F, c);
        }
        // The pair's two phases pass their voicing filters before the output stage.
        T in[2];
        // F still stems from earlier samples here, as this sample's output is not known until
        // driveFromStage has run. The loop thus closes with a delay of one sample.
        pw.m_stage.halfInputs(t, F, in[0], in[1]);
        const T y = pair.processPushPull(in, sag1, T(0.125f), sag0);
        const T o = pw.m_stage.template driveFromStage<kStage>(y, s0, F, loopGain, c);
        x[j] = ramp *
            (held ? o * heldOutputGain : qvxAmpOutputSample(m_io, o, m_outputFollow.at(this->m_rampStart + j), c));
    }
    pw.m_feedback[c] = F;
    m_inputRamp = ramp;
}

// Lays the stages out in signal order, one column per position, with the normal and Clean
// versions, and likewise the two tone stacks, sharing a column. Both are listed whatever the mode.
template <typename T, int Q>
int32_t amp_07<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    amp_07Preset& s = this->m_state;
    board->addTubeStage(&s.inputV1A, "Input stage (V1A)", &m_inputV1A, 0, 0);
    board->addTubeStage(&s.inputV1AClean, "Input stage (V1A, Clean)", &m_inputV1AClean, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.triodeV2A, "Triode (V2A)", &m_triodeV2A, 0, 0);
    board->addTubeStage(&s.triodeV2AClean, "Triode (V2A, Clean)", &m_triodeV2AClean, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.triodeV2B, "Triode (V2B)", &m_triodeV2B, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.triodeV3A, "Triode (V3A)", &m_triodeV3A, 0, 0);
    board->addTubeStage(&s.triodeV3AClean, "Triode (V3A, Clean)", &m_triodeV3AClean, 0, 0);
    board->m_column++;
    qvxBoardArrow(board);
    board->addTonestack(&s.orangeTonestack, "Tonestack (Orange)", 0, -1, -1);
    board->addTonestack(&s.redTonestack, "Tonestack (Red)", 0, -1, -1);
    board->m_column++;
    qvxBoardArrow(board);
    m_power.fillBoard(board, &s.ltpPositive, &s.ltpNegative, &s.outputStage, &s.powerSupply, &s.outputTransformer,
                      &s.nfbAmount, false);
    board->addSignalIO(&s.signalIO, &m_io);
    return 1;
}

// The member bodies are in this source file and the header declares these two instantiations
// extern, so another sample type or Q needs a line in both places.
template class amp_07<float, 0>;
template class amp_07<double, 1>;
