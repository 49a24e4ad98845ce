/*
 * Models an amplifier whose Normal, Tremolo and Brilliant channels play in parallel from one
 * shaped input sample. Normal and Brilliant are summed into one input of a two-half pair and
 * Tremolo goes to the other; a push-pull output stage, a transformer and the output gain follow.
 * channelLoop skips channels whose pot is at its minimum, and in the float engine hands over to
 * channelLoopAllOn when all three play; the two loops route the signal alike and have to be
 * changed together. Parameter ids resolve through one binding table to a record word and a step
 * that updates the stages.
 */
#include "CorvaneTrion/modules/amps/amp_09.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/circuit/qvxcTubeTypes.h"

namespace {

// The words every triode of the three channels and the pair sets over its
// type's defaults (supply, plate load, softness, attenuation, cathode, grid).
void triode(qvxcTubeParams& t, float plateLoad, float attenuationDb, float cathodeR, float cathodeC, float gridR)
{
    // The type is loaded first, since the lines below overwrite some of its words. Words this
    // helper does not take, such as couplingHz or character, have to be set after the call, or the
    // load would replace them.
    qvxcTubeTypes::loadTubeType(1, &t);
    t.supplyVolt = 320.0f;
    t.plateLoad = plateLoad;
    t.clipSoftness = 1.0f;
    t.attenuationDb = attenuationDb;
    t.cathodeResistor = cathodeR;
    t.cathodeCapacitor = cathodeC;
    t.gridResistor = gridR;
}

// The transformer's output leaves both engines flushed at the smallest
// normal float, so a decaying tail falls silent at the same sample in each
// (the float engine's own flush would stop there anyway).
template <typename T>
T flushBelowFloatNormal(T r)
{
    // The test is strict and lets NaN through: 1e-39 becomes 0, FLT_MIN itself (about 1.18e-38)
    // stays, and NaN compares false and is returned as it is.
    return std::fabs(r) < T(FLT_MIN) ? T(0) : r;
}

}  // namespace

void amp_09_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("amp_09", amp_09, 4);
}

template <typename T, int Q>
amp_09<T, Q>::amp_09(qvxcGenericNative<T, Q>* engine) : qvxcGenericAmp<T, Q, amp_09Preset>(engine)
{
    this->m_knobReplay.setKnobs({qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kTreble,
                                 qvxcGenericAmpIds::kPresence, amp_09Ids::kGain1, amp_09Ids::kGain2, amp_09Ids::kGain3,
                                 amp_09Ids::kTremoloDepth, amp_09Ids::kTremoloSpeed});
    this->followGains({&m_outputFollow});
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void amp_09<T, Q>::writeDefaults()
{
    amp_09Preset& s = this->m_state;
    qvxAmpSignalIODefaults(s.signalIO, 0.125f);
    s.volumeNormal = 3.0f;
    s.volumeTremolo = 7.0f;
    s.volumeBrilliant = 10.0f;
    s.outputLevel = 0.0f;
    qvxCentredTonestack(s.tonestack, 5.0f, 8);
    s.presence = 0.0f;
    s.tremoloDepth = 0.0f;
    s.tremoloSpeed = 0.0f;

    triode(s.tubeNormal, 220.0f, 0.0f, 3.0f, 22.0f, 68.0f);
    triode(s.tubeBrilliantFirst, 220.0f, 0.0f, 3.0f, 22.0f, 68.0f);
    s.tubeBrilliantFirst.couplingHz = 720.0f;
    triode(s.tubeBrilliantSecond, 100.0f, 0.0f, 1.5f, 22.0f, 1.0f);
    s.tubeBrilliantSecond.character = 3;
    triode(s.tubeTremoloFirst, 150.0f, 0.0f, 2.2f, 25.0f, 68.0f);
    triode(s.tubeTremoloSecond, 22.0f, -20.0f, 1.5f, 0.01f, 20.0f);
    s.tubeTremoloSecond.dynamicBiasAmount = 3.0f;
    // Paths A and B get identical words; what sets them apart is the filter pair OnPrepare sets up
    // for each.
    for (qvxcTubeParams* t : {&s.tubeTremoloPathA, &s.tubeTremoloPathB}) {
        // No cathode capacitor: the type's own value stays in its word, unused.
        qvxcTubeTypes::loadTubeType(1, t);
        t->supplyVolt = 320.0f;
        t->plateLoad = 70.0f;
        t->clipSoftness = 1.0f;
        t->attenuationDb = -12.0f;
        t->cathodeResistor = 3.6f;
        t->gridResistor = 20.0f;
        t->dynamicBiasAmount = 3.0f;
        t->cathodeUnbypassed = QVX_SWITCH_ON;
    }
    for (qvxcTubeParams* t : {&s.tubeLtpPositive, &s.tubeLtpNegative}) {
        qvxcTubeTypes::loadTubeType(1, t);
        t->supplyVolt = 340.0f;
        t->plateLoad = 100.0f;
        t->clipSoftness = 1.0f;
        t->attenuationDb = -3.0f;
        t->cathodeResistor = 1.0f;
        t->cathodeUnbypassed = QVX_SWITCH_ON;
        t->gridResistor = 2.0f;
    }
    qvxcTubeParams& out = s.tubeOutput;
    qvxcTubeTypes::loadTubeType(8, &out);
    out.configuration = 2;
    out.character = 5;
    out.supplyVolt = 350.0f;
    out.cathodeCapacitor = 25.0f;
    out.cathodeResistor = 0.26f;
    out.gridResistor = 2.0f;
    out.biasClass = 0.75f;

    qvxcPowerSupply<float, 0>::loadTemplate(5, &s.powerSupply);
    qvxcTransformer<float, 0>::loadDefaults(5, &s.transformer);
}

// The stack's mid has no knob on this amplifier: it stays as the record holds it.
template <typename T, int Q>
const auto& amp_09<T, Q>::bindingTable()
{
    // The rows are static, so the returned reference stays valid, and the auto return type keeps
    // the array's length for the lookup. The part goes to both the word function and the derive
    // step: kGain2 with part 1 stores volumeTremolo and then moves m_splitTremolo. For the tone
    // rows it is the distance from kBass, so treble's 2 relies on kTreble being kBass + 2.
    static constexpr qvxBinding<amp_09<T, Q>, amp_09Preset> rows[] = {
        {.id = qvxcGenericAmpIds::kBass, .part = 0, .number = amp_09::toneWord, .derive = &amp_09::toneChanged},
        {.id = qvxcGenericAmpIds::kTreble, .part = 2, .number = amp_09::toneWord, .derive = &amp_09::toneChanged},
        {.id = qvxcGenericAmpIds::kOutputLevel, .number = amp_09::levelWord, .derive = &amp_09::updateOutputGain},
        {.id = amp_09Ids::kGain1, .part = 0, .number = amp_09::volumeWord, .derive = &amp_09::volumeChanged},
        {.id = amp_09Ids::kGain2, .part = 1, .number = amp_09::volumeWord, .derive = &amp_09::volumeChanged},
        {.id = amp_09Ids::kGain3, .part = 2, .number = amp_09::volumeWord, .derive = &amp_09::volumeChanged},
        {.id = amp_09Ids::kTremoloDepth, .number = amp_09::depthWord, .derive = &amp_09::tremoloDepthChanged},
        {.id = amp_09Ids::kTremoloSpeed, .number = amp_09::speedWord, .derive = &amp_09::tremoloSpeedChanged},
        {.id = qvxcGenericAmpIds::kPresence, .number = amp_09::presenceWord, .derive = &amp_09::presenceChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool amp_09<T, Q>::setParameter(int32_t id, float value, int32_t intValue, bool boolValue)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), qvxAmpBaseId(id), value, intValue, boolValue);
}

template <typename T, int Q>
bool amp_09<T, Q>::getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue)
{
    return qvxGetBound(this->m_state, bindingTable(), qvxAmpBaseId(id), value, intValue, boolValue);
}

template <typename T, int Q>
float& amp_09<T, Q>::toneWord(amp_09Preset& s, int32_t knob)
{
    return *qvxToneWord(s.tonestack, qvxcGenericAmpIds::kBass + knob);
}

template <typename T, int Q>
float& amp_09<T, Q>::volumeWord(amp_09Preset& s, int32_t channel)
{
    // The numbers 0, 1 and 2 mean Normal, Tremolo and Brilliant, and volumeChanged picks its pot
    // in the same order; if one changed alone, a knob would store one channel's volume and move
    // another's pot.
    return channel == 0 ? s.volumeNormal : channel == 1 ? s.volumeTremolo : s.volumeBrilliant;
}

// The stack's own copy of the knob gets the stored word sanitised.
template <typename T, int Q>
void amp_09<T, Q>::toneChanged(int32_t knob)
{
    *qvxToneWord(m_tonestack.params, qvxcGenericAmpIds::kBass + knob) = this->used(toneWord(this->m_state, knob));
    m_tonestack.update();
}

template <typename T, int Q>
void amp_09<T, Q>::volumeChanged(int32_t channel)
{
    qvxcSignalSplit<T, Q>& pot = channel == 0 ? m_splitNormal : channel == 1 ? m_splitTremolo : m_splitBrilliant;
    pot.setPosition(this->travel(volumeWord(this->m_state, channel)));
    // The level law uses the loudest volume, so moving one knob can change the output gain. With
    // 3, 7 and 10 stored the offset is 42 + 5 = 47. Raising Normal to 8 leaves it there, but
    // lowering Brilliant to 4 makes Tremolo's 7 the loudest and gives 45.5.
    qvxResendLevel(*this, qvxcGenericAmpIds::kOutputAdjust, this->m_state.outputLevel);
}

template <typename T, int Q>
void amp_09<T, Q>::tremoloDepthChanged(int32_t)
{
    m_tremolo.setDepth(this->travel(this->m_state.tremoloDepth));
}

template <typename T, int Q>
void amp_09<T, Q>::tremoloSpeedChanged(int32_t)
{
    // A speed of 0 still gives a rate of 2, and each step of the knob adds 0.5, so 10 gives 7.
    m_tremolo.setRate(T(this->knob(this->m_state.tremoloSpeed)) * T(0.5f) + T(2));
}

template <typename T, int Q>
void amp_09<T, Q>::presenceChanged(int32_t)
{
    // Turning presence up lowers the shelf: 0 leaves it at 0 dB and 10 gives -6 dB. Both phases
    // get the same gain, so the knob does not set one half against the other.
    const T dB = T(-0.6f) * T(this->knob(this->m_state.presence));
    m_presencePositive.setBandGainDB(dB);
    m_presenceNegative.setBandGainDB(dB);
}

// The loudest of the three volumes counts.
template <typename T, int Q>
void amp_09<T, Q>::updateOutputGain(int32_t)
{
    const amp_09Preset& s = this->m_state;
    const float normal = this->used(s.volumeNormal);
    const float tremolo = this->used(s.volumeTremolo);
    const float brilliant = this->used(s.volumeBrilliant);
    float loudest = normal > tremolo ? normal : tremolo;
    if (brilliant > loudest)
        loudest = brilliant;
    m_power.m_outputGain = this->outputGain(s.outputLevel, 42.0f + 0.5f * loudest);
}

template <typename T, int Q>
void amp_09<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "amp_09", "OnPrepare"));
    amp_09Preset& s = this->m_state;
    ltpPowerSection<T, Q>& pw = m_power;
    const T fs = this->rate();
    m_signalIO.setup(fs, &s.signalIO);
    pw.m_supply.prepare(fs, &s.powerSupply);
    // The factor is read once the supply is prepared, and the stages are prepared from these
    // records, so this loop has to sit between the two. The output tube's record gets the factor
    // as well.
    for (qvxcTubeParams* t :
         {&s.tubeNormal, &s.tubeBrilliantFirst, &s.tubeBrilliantSecond, &s.tubeTremoloFirst, &s.tubeTremoloSecond,
          &s.tubeTremoloPathA, &s.tubeTremoloPathB, &s.tubeLtpPositive, &s.tubeLtpNegative, &s.tubeOutput})
        t->saggedSupplyFactor = pw.m_supply.getSaggedSupplyFactor();
    m_tubeNormal.prepare(fs, &s.tubeNormal);
    m_tubeBrilliantFirst.prepare(fs, &s.tubeBrilliantFirst);
    m_tubeBrilliantSecond.prepare(fs, &s.tubeBrilliantSecond);

    // Word 5 switched on: the valve-bias form. The depth goes in as the knob
    // takes it, so the table is the one kTremoloDepth would build; the rate
    // is set again from the speed right after.
    qvxcTremoloParams settings{};
    settings.rateHz = s.tremoloSpeed;
    settings.depth = this->knob(s.tremoloDepth);
    settings.tubeSwitch = QVX_SWITCH_ON;
    m_tremolo.prepare(fs, &settings);
    // Has to follow prepare, which took the raw speed as its rate. This call puts the speed
    // through the knob's law, so a stored 6 ends as 6 * 0.5 + 2 = 5.
    this->setParameterFloat(amp_09Ids::kTremoloSpeed, this->used(s.tremoloSpeed));

    m_tubeTremoloFirst.prepare(fs, &s.tubeTremoloFirst);
    m_tubeTremoloSecond.prepare(fs, &s.tubeTremoloSecond);
    m_tubeTremoloPathA.prepare(fs, &s.tubeTremoloPathA);
    m_tubeTremoloPathB.prepare(fs, &s.tubeTremoloPathB);
    pw.prepareStages(fs, &s.tubeLtpPositive, &s.tubeLtpNegative, fs, &s.tubeOutput, fs);
    pw.prepareTransformer(fs, &s.transformer, s.tubeOutput);
    m_tonestack.setup(fs, &s.tonestack);
    m_presencePositive.setupHS(fs, T(400), T(0), T(0.5f));
    // The negative phase starts as a copy of the freshly set up filter, so both shelves begin with
    // the same settings and state. The presence call further down sets their real gain and has to
    // come after this setup.
    m_presenceNegative = m_presencePositive;
    m_splitNormal.setup(fs, T(1000000), T(1e-10f), this->travel(s.volumeNormal), T(-1), true, 0);
    m_splitBrilliant.setup(fs, T(470000), T(1.2e-10f), this->travel(s.volumeBrilliant), T(-1), true, 0);
    m_splitTremolo.setup(fs, T(1000000), T(1e-10f), this->travel(s.volumeTremolo), T(-1), true, 0);
    // The pots already have their positions from setup. These calls go through volumeChanged,
    // which also sends the output level, and so the output gain is worked out for the three stored
    // volumes without a level call of its own here.
    this->setParameterFloat(amp_09Ids::kGain1, this->used(s.volumeNormal));
    this->setParameterFloat(amp_09Ids::kGain2, this->used(s.volumeTremolo));
    this->setParameterFloat(qvxcGenericAmpIds::kAmpPresence, this->used(s.presence));

    m_tailFilters[0].setupHP(fs, T(340), T(0.5f));
    m_tailFilters[1].setupLS(fs, T(300), T(0), T(0.5f));
    m_tailFilters[2].setupLS(fs, T(270), T(0), T(0.5f));
    m_tailFilters[3].setupLS(fs, T(190), T(0), T(0.5f));
    m_tailFilters[4].setupHP(fs, T(100), T(0.5f));
    // Path A's first filter runs as first order, the other three path filters as second order.
    // That choice is made where they are run, in pathAFiltered and pathBFiltered and again in the
    // flags of channelLoopAllOn's path group, so a new filter type here has to be matched in both
    // places.
    m_pathAFilters[0].setupLP(fs, T(3700), T(0.5f));
    m_pathAFilters[1].setupEQ(fs, T(8500), T(3), T(0.7f));
    m_pathBFilters[0].setupEQ(fs, T(800), T(-3), T(0.5f));
    m_pathBFilters[1].setupEQ(fs, T(9000), T(3), T(0.5f));
}

// The count is clamped to 0..2 for the tremolo alone; the base class still gets the count it was
// called with. The sync comes first, so the channels are in step before the block is processed.
template <typename T, int Q>
void amp_09<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // Both channels of a stereo block swing in step, even after an empty block.
    m_tremolo.syncChannels(std::clamp(channelCount, int32_t(0), int32_t(2)));
    qvxcGenericAmp<T, Q, amp_09Preset>::process(buffers, count, channelCount);
}

template <typename T, int Q>
void amp_09<T, Q>::processChannel(T* x, int32_t count, int c)
{
    qvxRunSampleLoop([&] { channelLoop(x, count, c); });
}

template <typename T, int Q>
void amp_09<T, Q>::channelLoop(T* x, int32_t count, int c)
{
    ltpPowerSection<T, Q>& pw = m_power;
    // A pot at or below 0.001 silences its channel, whose stages then rest.
    const bool normalOn = !m_splitNormal.m_atMinimum;
    const bool tremoloOn = !m_splitTremolo.m_atMinimum;
    const bool brilliantOn = !m_splitBrilliant.m_atMinimum;
    // The double engine's stages run at four times the rate, where the
    // parallel stages side by side measure slower than one by one.
    if (std::is_same_v<T, float> && normalOn && tremoloOn && brilliantOn) {
        // The test around this call is a plain if, so channelLoopAllOn is compiled for the double
        // engine too, although that engine does not enter it.
        channelLoopAllOn(x, count, c);
        return;
    }
    Pair pair = makePair(c);
    for (int32_t j = 0; j < count; ++j) {
        const T u = m_signalIO.shapeSample(x[j], c);
        const T u0 = pw.m_supply.getTap(0, c);
        const T u1 = pw.m_supply.getTap(1, c);
        const T u2 = pw.m_supply.getTap(2, c);
        T trem = T(0);
        // The second triode's output splits into two filtered triode paths, which tremoloOutput
        // adds together again. While the channel is off, its tail filters and the tremolo are not
        // stepped either, and the pair gets 0 from it.
        if (tremoloOn) {
            T t = m_tubeTremoloFirst.processSample(u, u2, c);
            t = m_tubeTremoloSecond.processSample(t, u2, c);
            const T a = m_tubeTremoloPathA.processSample(pathAFiltered(t, c), u2, c);
            const T b = m_tubeTremoloPathB.processSample(pathBFiltered(t, c), u2, c);
            trem = tremoloOutput(a, b, c);
        }
        T normal = T(0);
        if (normalOn)
            normal = -(m_tubeNormal.processSample(u, u2, c) * m_splitNormal.m_mix);
        T brilliant = T(0);
        if (brilliantOn) {
            // The volume pot sits between the two triodes and the tone stack follows them. Normal
            // and Tremolo do not pass the stack, so bass and treble shape Brilliant alone.
            brilliant = m_tubeBrilliantFirst.processSample(u, u2, c) * m_splitBrilliant.m_mix;
            brilliant = m_tubeBrilliantSecond.processSample(brilliant, u2, c);
            brilliant = m_tonestack.processFilterChainSample(brilliant, c);
        }
        x[j] = powerSample(pair, normal + brilliant, trem, u0, u1, c, j);
    }
}

// With every channel playing, the stages at the same point of the sample
// step side by side: the first stages of all three channels, the second
// stages of the Tremolo and Brilliant channels, then the Tremolo channel's
// two paths.
template <typename T, int Q>
void amp_09<T, Q>::channelLoopAllOn(T* x, int32_t count, int c)
{
    ltpPowerSection<T, Q>& pw = m_power;
    // The list order fixes the output index: y1[0] is Tremolo, y1[1] Normal and y1[2] Brilliant,
    // and in the next group y2[0] is Tremolo and y2[1] Brilliant. Reordering a list means changing
    // the indexes in the loop.
    qvxcTubeGroup<T, Q, 3> first({&m_tubeTremoloFirst, &m_tubeNormal, &m_tubeBrilliantFirst}, c);
    qvxcTubeGroup<T, Q, 2> second({&m_tubeTremoloSecond, &m_tubeBrilliantSecond}, c);
    // each path's filters run in its lane ahead of its stage
    qvxcTubeGroup<T, Q, 2, false, 2> paths({&m_tubeTremoloPathA, &m_tubeTremoloPathB}, c,
                                           {{{{{&m_pathAFilters[0], false}, {&m_pathAFilters[1], true}}},
                                             {{{&m_pathBFilters[0], true}, {&m_pathBFilters[1], true}}}}});
    Pair pair = makePair(c);
    for (int32_t j = 0; j < count; ++j) {
        const T u = m_signalIO.shapeSample(x[j], c);
        const T u0 = pw.m_supply.getTap(0, c);
        const T u1 = pw.m_supply.getTap(1, c);
        const T u2 = pw.m_supply.getTap(2, c);
        // The groups take the sag as the distance from 1, where a single tube's processSample
        // takes the tap itself: a tap of 0.95 becomes 0.05 here. One value serves all three
        // groups, as their stages share u2.
        const qvxcSag<T> sag{T(1) - u2};
        T y1[3];
        first.processSample({u, u, u}, sag, y1);
        T y2[2];
        second.processSample({y1[0], y1[2] * m_splitBrilliant.m_mix}, sag, y2);
        T y3[2];
        paths.processSample({y2[0], y2[0]}, sag, y3);
        const T trem = tremoloOutput(y3[0], y3[1], c);
        const T normal = -(y1[1] * m_splitNormal.m_mix);
        const T brilliant = m_tonestack.processFilterChainSample(y2[1], c);
        x[j] = powerSample(pair, normal + brilliant, trem, u0, u1, c, j);
    }
}

template <typename T, int Q>
T amp_09<T, Q>::pathAFiltered(T t, int c)
{
    return m_pathAFilters[1].runSecondOrderCarried(m_pathAFilters[0].runFirstOrderCarried(t, c), c);
}

template <typename T, int Q>
T amp_09<T, Q>::pathBFiltered(T t, int c)
{
    return m_pathBFilters[1].runSecondOrderCarried(m_pathBFilters[0].runSecondOrderCarried(t, c), c);
}

template <typename T, int Q>
T amp_09<T, Q>::tremoloOutput(T a, T b, int c)
{
    // The sum enters the tremolo at a twentieth of its level and is scaled back afterwards, since
    // 0.05 * 20 = 1: a sum of 2 goes in as 0.1. Changing one factor alone would change the
    // channel's loudness.
    T q = m_tremolo.processSample((a + b) * T(0.05f), c) * T(20);
// filters in a row, laid out one after another: a loop kept its counter
// and test for each of them in every sample
#pragma GCC unroll 8
    for (qvxcGenfilter<T, Q>& f : m_tailFilters)
        q = f.runFirstOrderCarried(q, c);
    // The pot comes last, after the tremolo and the tail filters, so the volume does not change
    // the level at which the tremolo is driven.
    return q * m_splitTremolo.m_mix;
}

// The pair's two halves take their inputs at the same point: they step side
// by side, each phase's presence shelf in its lane behind its half.
template <typename T, int Q>
typename amp_09<T, Q>::Pair amp_09<T, Q>::makePair(int c)
{
    // Lane 0 is the positive half and lane 1 the negative, the order in which powerSample fills
    // in[] and reads phase[]. The empty list is the place where channelLoopAllOn's path group
    // passes filters that run ahead of a stage; the shelves go in the list after it.
    return Pair({&m_power.m_positive, &m_power.m_negative}, c, {},
                {{{{{&m_presencePositive, true}}}, {{{&m_presenceNegative, true}}}}}, {T(6.35f), T(1)});
}

// The power section of one sample from the two inputs of its pair.
template <typename T, int Q>
T amp_09<T, Q>::powerSample(Pair& pair, T drive, T trem, T u0, T u1, int c, int32_t j)
{
    ltpPowerSection<T, Q>& pw = m_power;
    // The Tremolo channel takes the pair's feedback input: twice, inverted,
    // on the positive half, and alone on the negative one.
    T in[2], phase[2];
    pw.m_stage.halfInputs(drive, trem, in[0], in[1]);
    pair.processSample(in, qvxcSag<T>{T(1) - u1}, phase);
    const T y = pw.m_output.processPushPull(phase[0], phase[1], u1, c);
    // The loops read the taps before calling this method, so the current drawn here can reach the
    // stages at the next sample at the earliest.
    pw.m_supply.drawCurrent(y, c);
    T core = T(0);  // the loop's tap: no loop here
    const T o = pw.m_transformer.processSampleCarried(y, c, u0, &core);
    return qvxAmpOutputSample(m_signalIO, flushBelowFloatNormal(o), m_outputFollow.at(this->m_rampStart + j), c);
}

template <typename T, int Q>
int32_t amp_09<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    amp_09Preset& s = this->m_state;
    ltpPowerSection<T, Q>& pw = m_power;
    board->addTubeStage(&s.tubeBrilliantFirst, "Brilliant channel", &m_tubeBrilliantFirst, 0, 0);
    board->addTubeStage(&s.tubeTremoloFirst, "Tremolo channel", &m_tubeTremoloFirst, 0, 0);
    board->addTubeStage(&s.tubeNormal, "Normal channel", &m_tubeNormal, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.tubeBrilliantSecond, "Brilliant channel", &m_tubeBrilliantSecond, 0, 0);
    board->addTubeStage(&s.tubeTremoloSecond, "Tremolo channel", &m_tubeTremoloSecond, 0, 0);
    // The columns follow the signal, with Brilliant, Tremolo and Normal as rows. This image fills
    // the row of a channel that has no stage in the column. Path B gets a column of its own,
    // though it runs in parallel with path A.
    board->addImage("tweak_nothing.png", nullptr, -1, -1);
    board->m_column++;
    board->addTonestack(&s.tonestack, "Tonestack", 0, -1, -1);
    board->addTubeStage(&s.tubeTremoloPathA, "Tremolo channel", &m_tubeTremoloPathA, 0, 0);
    board->addImage("tweak_nothing.png", nullptr, -1, -1);
    board->m_column++;
    board->addImage("tweak_nothing.png", nullptr, -1, -1);
    board->addTubeStage(&s.tubeTremoloPathB, "Tremolo channel", &m_tubeTremoloPathB, 0, 0);
    board->addImage("tweak_nothing.png", nullptr, -1, -1);
    board->m_column++;
    qvxBoardArrow(board);
    board->addTubeStage(&s.tubeLtpPositive, "LTP (Positive input)", &pw.m_positive, 0, 0);
    board->addTubeStage(&s.tubeLtpNegative, "LTP (Negative input)", &pw.m_negative, 0, 0);
    board->m_column++;
    qvxBoardArrow(board);
    board->addTubeStage(&s.tubeOutput, "Output stage", &pw.m_output, 0, 0);
    board->m_column++;
    board->addPowerSupply(&s.powerSupply, &pw.m_supply);
    board->addOutputTransformer(&s.transformer);
    board->addSignalIO(&s.signalIO, &m_signalIO);
    return 1;
}

template class amp_09<float, 0>;
template class amp_09<double, 1>;
