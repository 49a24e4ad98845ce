/*
 * Runs a two-channel tube amp whose channels work in parallel: one input feeds two input stages,
 * each with its own gain pot, and their sum goes through a shared triode, a tone stack and a
 * push-pull power section with feedback. Knob changes pass through kBindings into m_state and on
 * to a derive step, while OnPrepare rebuilds the blocks from the same record. The feedback value
 * is kept per channel in m_power and survives from block to block. The tremolo sits in channel II
 * alone, and process aligns its channels before the audio runs.
 */
#include "CorvaneTrion/modules/amps/amp_06.h"

#include <algorithm>

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/circuit/qvxcTubeTypes.h"

void amp_06_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("amp_06", amp_06, 4);
}

// The OnSetPreset call comes last, once the knobs and followed gains are registered. Virtual calls
// made from this body already reach this class's overrides.
template <typename T, int Q>
amp_06<T, Q>::amp_06(qvxcGenericNative<T, Q>* engine) : qvxcGenericAmp<T, Q, amp_06Preset>(engine)
{
    this->m_knobReplay.setKnobs({qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kTreble,
                                 qvxcGenericAmpIds::kPresence, amp_06Ids::kGain1, amp_06Ids::kGain2,
                                 amp_06Ids::kTremoloDepth, amp_06Ids::kTremoloSpeed});
    this->followGains({&m_driveFollow, &m_outputFollow});
    this->OnSetPreset(nullptr, 0);
}

// The design depends on the current rate, so it has to be repeated whenever the rate changes. The
// -6 dB is about half the amplitude.
template <typename T, int Q>
void amp_06<T, Q>::designChannelIShelf()
{
    m_channelIShelf.setupLS(this->rate(), T(1540), T(-6), T(0.5f));
}

// Leaves saggedSupplyFactor alone for the tubes, because OnPrepare fills it from the power supply.
template <typename T, int Q>
void amp_06<T, Q>::writeDefaults()
{
    amp_06Preset& s = this->m_state;
    qvxAmpSignalIODefaults(s.signalIO, 1.0f);
    s.gainChannelI = 5.0f;
    s.gainChannelII = 5.0f;
    s.outputLevel = 0.0f;
    s.powerAmpDrive = 10.0f;
    qvxCentredTonestack(s.tonestack, 0.0f, 4);
    s.feedbackAmount = 1.0f;

    qvxcTubeParams& two = s.inputStageTubeII;
    qvxcTubeTypes::loadTubeType(1, &two);
    two.supplyVolt = 360.0f;
    two.cathodeResistor = 1.6f;
    two.cathodeCapacitor = 10.0f;
    two.plateLoad = 150.0f;
    two.gridResistor = 68.0f;
    qvxcTubeParams& one = s.inputStageTubeI;
    one = two;
    one.plateLoad = 100.0f;
    one.attenuationDb = -2.0f;
    designChannelIShelf();

    qvxcTubeParams& tri = s.triodeTube;
    qvxcTubeTypes::loadTubeType(1, &tri);
    tri.supplyVolt = 380.0f;
    tri.cathodeResistor = 1.0f;
    tri.cathodeCapacitor = 0.0f;
    tri.gridResistor = 170.0f;
    tri.cathodeUnbypassed = QVX_SWITCH_ON;
    // Both halves of the pair get the same values apart from the plate load, 82 on the positive
    // side and 100 on the negative. The type is loaded first so the later assignments override it.
    for (qvxcTubeParams* t : {&s.ltpPositiveTube, &s.ltpNegativeTube}) {
        qvxcTubeTypes::loadTubeType(1, t);
        t->supplyVolt = 380.0f;
        t->cathodeResistor = 1.0f;
        t->cathodeCapacitor = 0.0f;
        t->plateLoad = t == &s.ltpPositiveTube ? 82.0f : 100.0f;
        t->gridResistor = 27.0f;
        t->cathodeUnbypassed = QVX_SWITCH_ON;
    }
    // Set for the negative tube alone; the positive one keeps the attenuation its type loaded.
    s.ltpNegativeTube.attenuationDb = 0.0f;
    qvxcTubeParams& out = s.outputStageTube;
    qvxcTubeTypes::loadTubeType(13, &out);
    out.supplyVolt = 440.0f;
    out.configuration = 2;

    // The stiff tube rectifier.
    qvxcPowerSupply<float, 0>::loadTemplate(2, &s.powerSupply);
    qvxcTransformer<float, 0>::loadDefaults(5, &s.outputTransformer);
    s.tremolo.rateHz = 6.0f;
    s.tremolo.depth = 0.0f;
    s.tremolo.tubeSwitch = QVX_SWITCH_ON;
}

// Three tone rows plus the seven listed. The two gain rows share gainWord and gainChanged, and
// .part tells them which channel is meant: 0 for I, 1 for II.
template <typename T, int Q>
const std::array<qvxBinding<amp_06<T, Q>, amp_06Preset>, 3 + 7>
    amp_06<T, Q>::kBindings = amp_06::template bindings<amp_06>(
        &amp_06::toneStackChanged,
        {
            {.id = amp_06Ids::kDrive, .number = amp_06::driveWord, .derive = &amp_06::driveChanged},
            {.id = qvxcGenericAmpIds::kOutputLevel, .number = amp_06::levelWord, .derive = &amp_06::levelChanged},
            {.id = amp_06Ids::kGain1, .part = 0, .number = gainWord, .derive = &amp_06::gainChanged},
            {.id = amp_06Ids::kGain2, .part = 1, .number = gainWord, .derive = &amp_06::gainChanged},
            {.id = amp_06Ids::kTremoloDepth, .number = tremoloDepthWord, .derive = &amp_06::tremoloDepthChanged},
            {.id = amp_06Ids::kTremoloSpeed, .number = tremoloSpeedWord, .derive = &amp_06::tremoloSpeedChanged},
            {.id = qvxcGenericAmpIds::kPresence, .number = amp_06::presenceWord, .derive = &amp_06::presenceChanged},
        });

template <typename T, int Q>
bool amp_06<T, Q>::setParameter(int32_t id, float value, int32_t intValue, bool boolValue)
{
    return qvxSetBound(*this, this->m_state, kBindings, qvxAmpBaseId(id), value, intValue, boolValue);
}

template <typename T, int Q>
bool amp_06<T, Q>::getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue)
{
    return qvxGetBound(this->m_state, kBindings, qvxAmpBaseId(id), value, intValue, boolValue);
}

// The gain knobs are in the level's law; the drive sends the level again
// too, as it always has.
template <typename T, int Q>
void amp_06<T, Q>::driveChanged(int32_t)
{
    m_drive = this->travel(this->m_state.powerAmpDrive);
    this->resendLevel();
}

// The level follows the louder of the two gain knobs. With knobs at 5 and 5 the second argument is
// 42.5; with 3 and 8 it is 44, and raising the 3 as far as 8 changes nothing.
template <typename T, int Q>
void amp_06<T, Q>::levelChanged(int32_t)
{
    const amp_06Preset& s = this->m_state;
    const float louder = std::max(this->knob(s.gainChannelI), this->knob(s.gainChannelII));
    m_power.m_outputGain = this->outputGain(s.outputLevel, 40.0f + 0.5f * louder);
}

// The channel number is the row's .part, and anything but 0 selects channel II. The level is sent
// again because either pot may now be the louder one.
template <typename T, int Q>
void amp_06<T, Q>::gainChanged(int32_t channel)
{
    qvxcSignalSplit<T, Q>& pot = channel == 0 ? m_gainPotI : m_gainPotII;
    pot.setPosition(this->travel(gainWord(this->m_state, channel)));
    this->resendLevel();
}

// The depth the tremolo's own prepare gives, so what plays is what a saved
// program reloads.
template <typename T, int Q>
void amp_06<T, Q>::tremoloDepthChanged(int32_t)
{
    // The knob is scaled by a tenth, so 5 gives a depth of 0.5 and 10 gives 1.
    m_tremolo.setDepth(T(this->knob(this->m_state.tremolo.depth)) * T(0.1f));
}

// Unlike the depth, the rate is passed on without scaling, so the default of 6 reaches setRate as
// 6.
template <typename T, int Q>
void amp_06<T, Q>::tremoloSpeedChanged(int32_t)
{
    m_tremolo.setRate(T(this->knob(this->m_state.tremolo.rateHz)));
}

// The presence knob is stored in the tone stack record's control4. OnPrepare hands the same travel
// value to the presence setup, so a knob move and a fresh prepare land on the same position.
template <typename T, int Q>
void amp_06<T, Q>::presenceChanged(int32_t)
{
    m_power.m_presence.setPosition(this->travel(this->m_state.tonestack.control4));
}

// The order matters in the middle: the supply is prepared first, its sag factor is copied into the
// tube records, and only then are the tubes prepared from them. The gain and presence knobs are
// not sent as parameters here, since their setups take the position directly.
template <typename T, int Q>
void amp_06<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "amp_06", "OnPrepare"));
    amp_06Preset& s = this->m_state;
    ltpPowerSection<T, Q>& pw = m_power;
    const T fs = this->rate();
    m_signalIO.setup(fs, &s.signalIO);
    pw.m_supply.prepare(fs, &s.powerSupply);
    this->setParameterFloat(amp_06Ids::kDrive, this->used(s.powerAmpDrive));
    this->setParameterFloat(qvxcGenericAmpIds::kOutputAdjust, this->used(s.outputLevel));
    m_toneStack.setup(fs, &s.tonestack);
    // This writes into m_state itself, so a factor that came with a preset is replaced at each
    // prepare.
    for (qvxcTubeParams* t : {&s.inputStageTubeII, &s.inputStageTubeI, &s.triodeTube, &s.ltpPositiveTube,
                              &s.ltpNegativeTube, &s.outputStageTube})
        t->saggedSupplyFactor = pw.m_supply.getSaggedSupplyFactor();
    m_inputStageII.prepare(fs, &s.inputStageTubeII);
    m_inputStageI.prepare(fs, &s.inputStageTubeI);
    m_triode.prepare(fs, &s.triodeTube);
    pw.prepareStages(fs, &s.ltpPositiveTube, &s.ltpNegativeTube, fs, &s.outputStageTube, fs);
    pw.prepareTransformer(fs, &s.outputTransformer, s.outputStageTube);
    m_tremolo.prepare(fs, &s.tremolo);
    pw.clearFeedback();
    m_gainPotI.setup(fs, T(1000000), T(1e-10f), this->travel(s.gainChannelI), T(-1), true, 0);
    m_gainPotII.setup(fs, T(1000000), T(1e-10f), this->travel(s.gainChannelII), T(-1), true, 0);
    pw.m_presence.setup(fs, T(4700), T(1e-7f), this->travel(s.tonestack.control4), T(4700), true, 1);
    pw.setFeedbackGain(T(0.9f), T(2), true, this->feedbackAmount(s.feedbackAmount));
    m_inputShelf.setupHS(fs, T(500), T(6), T(0.5f));
    // Designed for the current rate here too, not only with the defaults: a
    // shelf kept from an earlier rate would sit at the wrong corner.
    designChannelIShelf();
}

// The tremolo is aligned first, because the base call below is what runs the audio. The clamp
// applies to the tremolo alone: a channelCount of 6 syncs 2 channels and -1 syncs none, while the
// base still receives the original number.
template <typename T, int Q>
void amp_06<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // Both channels of a stereo block modulate in step, even after an empty block.
    m_tremolo.syncChannels(std::clamp(channelCount, int32_t(0), int32_t(2)));
    qvxcGenericAmp<T, Q, amp_06Preset>::process(buffers, count, channelCount);
}

template <typename T, int Q>
void amp_06<T, Q>::processChannel(T* x, int32_t count, int c)
{
    qvxRunSampleLoop([&] { channelLoop(x, count, c); });
}

// Runs one channel in place. Both input stages receive the same filtered sample and the same
// supply tap, so both channels sound together and the pots set the mix.
template <typename T, int Q>
void amp_06<T, Q>::channelLoop(T* x, int32_t count, int c)
{
    ltpPowerSection<T, Q>& pw = m_power;
    constexpr qvxcLtpVariant kStage{.oversampledPair = true};
    // The feedback is worked on in a local and stored again after the loop, so the next block goes
    // on from the last sample. A count of zero puts the same value back.
    T F = pw.m_feedback[c];
    for (int32_t j = 0; j < count; ++j) {
        const T in = m_signalIO.shapeSample(x[j], c);
        const T L0 = pw.m_supply.getTap(0, c);
        const T L1 = pw.m_supply.getTap(1, c);
        const T L2 = pw.m_supply.getTap(2, c);
        const T a = m_inputShelf.runSecondOrderCarried(in, c);
        T two = m_gainPotII.filterSample(m_inputStageII.processSample(a, L2, c), c);
        two = m_tremolo.processPlain(two, c);
        T one = m_channelIShelf.runFirstOrderCarried(m_inputStageI.processSample(a, L2, c), c);
        one = m_gainPotI.filterSample(one, c);
        // The channels are summed ahead of this triode, so its nonlinearity acts on the mix and
        // one channel's level changes how the other distorts.
        const T y = m_triode.processSampleOversampled(two + one, L1, c);
        const T d = m_toneStack.processFilterChainSample(y, c) * T(0.15f) * m_driveFollow.at(this->m_rampStart + j);
        // Last sample's transformer signal, through the presence network.
        F = qvxPresenceLoop(pw, F, c);
        // F has to be updated before this call, which takes it as the stage's feedback input
        // alongside the drive signal d.
        const T out = pw.m_stage.template process<kStage>(d, F, L1, L0, L0, pw.m_feedbackGain, c);
        x[j] = qvxAmpOutputSample(m_signalIO, out, m_outputFollow.at(this->m_rampStart + j), c);
    }
    pw.m_feedback[c] = F;
}

// The two input stages share a column, since m_column moves on only after both. The pair, output
// stage, supply, transformer and feedback entries are left to the power section's fillBoard.
template <typename T, int Q>
int32_t amp_06<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    amp_06Preset& s = this->m_state;
    board->addTubeStage(&s.inputStageTubeI, "Input stage (Channel I)", &m_inputStageI, 0, 0);
    board->addTubeStage(&s.inputStageTubeII, "Input stage (Channel II)", &m_inputStageII, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.triodeTube, "Triode", &m_triode, 0, 0);
    board->m_column++;
    qvxBoardArrow(board);
    qvxBoardToneToPower(board, &s.tonestack);
    m_power.fillBoard(board, &s.ltpPositiveTube, &s.ltpNegativeTube, &s.outputStageTube, &s.powerSupply,
                      &s.outputTransformer, &s.feedbackAmount, false);
    board->addSignalIO(&s.signalIO, &m_signalIO);
    return 1;
}

// The member templates are defined in this source, so these lines are what emits their code for
// the float and double builds.
template class amp_06<float, 0>;
template class amp_06<double, 1>;
