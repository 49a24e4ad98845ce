/*
 * Turns an input signal into a clean or driven tube amp sound, one channel and one block at a
 * time. A parameter change lands in the preset record, and its derive step then computes the
 * working value that the sample loop meets as a followed gain, a pot position or the channel flag.
 * OnPrepare has to run before any processing, since it sets the stages up for the sample rate and
 * sends the stored values through that same parameter path. The loop closes a feedback path around
 * the power section, so each channel keeps its last feedback value between blocks.
 */
#include "CorvaneTrion/modules/amps/amp_03.h"

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/circuit/qvxcTubeTypes.h"

void amp_03_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("amp_03", amp_03, 4);
}

template <typename T, int Q>
amp_03<T, Q>::amp_03(qvxcGenericNative<T, Q>* engine) : qvxcGenericAmp<T, Q, amp_03Preset>(engine)
{
    this->m_knobReplay.setKnobs({qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kTreble,
                                 qvxcGenericAmpIds::kPresence, amp_03Ids::kGain1});
    // The sample loop reads drive and output gain only through these two followers, so both are
    // handed to the base class, which moves them along with the blocks.
    this->followGains({&m_driveFollow, &m_outputFollow});
    this->OnSetPreset(nullptr, 0);
}

// Each tube record is filled from its type first and then adjusted, because loading the type
// afterwards would overwrite the adjusted fields. Fields not named here keep what the type gave
// them.
template <typename T, int Q>
void amp_03<T, Q>::writeDefaults()
{
    amp_03Preset& s = this->m_state;
    qvxAmpSignalIODefaults(s.signalIO, 1.0f);
    s.gain = 5.0f;
    s.outputLevel = 0.0f;
    s.powerAmpDrive = 4.0f;
    s.cleanSwitch = QVX_SWITCH_ON;
    s.feedbackAmount = 1.0f;
    qvxCentredTonestack(s.tonestack, 5.0f, 0);

    qvxcTubeParams& in = s.inputStageTube;
    qvxcTubeTypes::loadTubeType(1, &in);
    in.saggedSupplyFactor = 0.75f;
    in.supplyVolt = 350.0f;
    in.cathodeTrebleBoost = 0.1f;
    in.cathodeResistor = 1.0f;
    in.cathodeCapacitor = 0.3f;
    in.attenuationDb = -3.0f;
    qvxcTubeParams& t1 = s.triodeTube1;
    qvxcTubeTypes::loadTubeType(1, &t1);
    t1.saggedSupplyFactor = 0.75f;
    t1.supplyVolt = 380.0f;
    t1.cathodeResistor = 1.0f;
    t1.cathodeCapacitor = 10.0f;
    t1.gridResistor = 2.0f;
    t1.attenuationDb = -20.0f;
    qvxcTubeParams& t2 = s.triodeTube2;
    qvxcTubeTypes::loadTubeType(1, &t2);
    t2.saggedSupplyFactor = 0.75f;
    t2.supplyVolt = 410.0f;
    t2.cathodeTrebleBoost = 0.2f;
    t2.clipSoftness = 1.0f;
    t2.cathodeResistor = 2.0f;
    t2.cathodeCapacitor = 0.5f;
    t2.plateLoad = 50.0f;
    t2.gridResistor = 120.0f;
    // Negative zero compares equal to 0.0f, so only a comparison of the record's bytes can tell
    // the two apart.
    t2.attenuationDb = -0.0f;  // stored with its sign bit, as the factory wrote it
    // Both halves of the pair get the same values except for the plate load, 82 on the positive
    // side and 100 on the negative. Unequal loads are the usual way to even out the two gains of a
    // long-tailed pair.
    for (qvxcTubeParams* t : {&s.ltpPositiveTube, &s.ltpNegativeTube}) {
        qvxcTubeTypes::loadTubeType(1, t);
        t->saggedSupplyFactor = 0.75f;
        t->supplyVolt = 380.0f;
        t->clipSoftness = 1.0f;
        t->cathodeResistor = 1.0f;
        t->plateLoad = t == &s.ltpPositiveTube ? 82.0f : 100.0f;
        t->gridResistor = 27.0f;
        t->cathodeUnbypassed = QVX_SWITCH_ON;
    }
    qvxcTubeParams& out = s.outputStageTube;
    qvxcTubeTypes::loadTubeType(14, &out);
    out.saggedSupplyFactor = 0.75f;
    out.supplyVolt = 380.0f;
    out.biasClass = 0.25f;
    out.configuration = 2;
    out.cathodeResistor = 0.0f;
    out.cathodeCapacitor = 0.01f;
    out.plateLoad = 1.0f;
    // The stiff tube rectifier.
    qvxcPowerSupply<float, 0>::loadTemplate(2, &s.powerSupply);
    qvxcTransformer<float, 0>::loadDefaults(3, &s.outputTransformer);
}

// Squares the level, so a supply sagged to 0.9 reads 0.81. It looks at channel 0 alone, whatever
// the other channel draws.
template <typename T, int Q>
float amp_03<T, Q>::getStatusValue()
{
    const float level = float(m_power.m_supply.m_taps[0][0]);
    return level * level;
}

// The shared helper adds three rows, which use toneStackChanged, to the five listed here. The
// array size counts both groups, so a new row means changing it here and in the class.
template <typename T, int Q>
const std::array<qvxBinding<amp_03<T, Q>, amp_03Preset>, 3 + 5>
    amp_03<T, Q>::kBindings = amp_03::template bindings<amp_03>(
        &amp_03::toneStackChanged,
        {
            {.id = amp_03Ids::kCleanSwitch, .onOff = cleanSwitchWord, .derive = &amp_03::cleanChanged},
            {.id = amp_03Ids::kDrive, .number = amp_03::driveWord, .derive = &amp_03::driveChanged},
            {.id = qvxcGenericAmpIds::kOutputLevel, .number = amp_03::levelWord, .derive = &amp_03::levelChanged},
            {.id = amp_03Ids::kGain1, .number = gainWord, .derive = &amp_03::gainChanged},
            {.id = qvxcGenericAmpIds::kPresence, .number = amp_03::presenceWord, .derive = &amp_03::presenceChanged},
        });

// The id is reduced to its base id before the lookup. Setting needs the amp itself because a row's
// derive method runs on it, while getParameter needs only the record.
template <typename T, int Q>
bool amp_03<T, Q>::setParameter(int32_t id, float value, int32_t intValue, bool boolValue)
{
    return qvxSetBound(*this, this->m_state, kBindings, qvxAmpBaseId(id), value, intValue, boolValue);
}

template <typename T, int Q>
bool amp_03<T, Q>::getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue)
{
    return qvxGetBound(this->m_state, kBindings, qvxAmpBaseId(id), value, intValue, boolValue);
}

// The gain knob is in the level's law; the channel and the drive send the
// level again too, as they always have.
template <typename T, int Q>
void amp_03<T, Q>::cleanChanged(int32_t)
{
    // Any stored value other than QVX_SWITCH_ON selects the drive channel.
    m_clean = this->m_state.cleanSwitch == QVX_SWITCH_ON;
    this->resendLevel();
}

template <typename T, int Q>
void amp_03<T, Q>::driveChanged(int32_t)
{
    // This is only the target; the loop hears it through m_driveFollow.
    m_drive = this->travel(this->m_state.powerAmpDrive);
    this->resendLevel();
}

template <typename T, int Q>
void amp_03<T, Q>::levelChanged(int32_t)
{
    const amp_03Preset& s = this->m_state;
    // The second argument is attenuation in dB and grows with the gain knob, so turning up the
    // gain adds less loudness: a knob reading of 0 gives 40, 5 gives 42.5 and 10 gives 45.
    m_power.m_outputGain = this->outputGain(s.outputLevel, 40.0f + 0.5f * this->knob(s.gain));
}

// Both pots move, including the one of the channel not in use, so a later channel switch finds its
// pot already in place.
template <typename T, int Q>
void amp_03<T, Q>::gainChanged(int32_t)
{
    const T position = this->travel(this->m_state.gain);
    m_cleanGainPot.setPosition(position);
    m_driveGainPot.setPosition(position);
    this->resendLevel();
}

template <typename T, int Q>
void amp_03<T, Q>::presenceChanged(int32_t)
{
    // Presence is stored in the tone stack's record but acts on the feedback network of the power
    // section, so the tone stack is left alone.
    m_power.m_presence.setPosition(this->travel(this->m_state.tonestack.control4));
}

template <typename T, int Q>
void amp_03<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "amp_03", "OnPrepare"));
    amp_03Preset& s = this->m_state;
    const T fs = this->rate();
    m_signalIO.setup(fs, &s.signalIO);
    // The pots are set up before the parameters are sent, because gainChanged moves both of them.
    const T position = this->travel(s.gain);
    m_cleanGainPot.setup(fs, T(1000000), T(1e-10f), position, T(-1), true, 0);
    m_driveGainPot.setup(fs, T(1000000), T(3e-10f), position, T(-1), true, 0);
    // Sending the stored values back through the parameter path runs their derive steps. Without
    // this, m_clean, m_drive and the output gain could still belong to an earlier record.
    this->setParameterBool(amp_03Ids::kCleanSwitch, s.cleanSwitch == QVX_SWITCH_ON);
    this->setParameterFloat(amp_03Ids::kGain1, this->used(s.gain));
    this->setParameterFloat(qvxcGenericAmpIds::kOutputAdjust, this->used(s.outputLevel));
    this->setParameterFloat(amp_03Ids::kDrive, this->used(s.powerAmpDrive));
    m_toneStack.setup(fs, &s.tonestack);
    m_inputStage.prepare(fs, &s.inputStageTube);
    m_triode1.prepare(fs, &s.triodeTube1);
    m_triode2.prepare(fs, &s.triodeTube2);
    m_power.prepareStages(fs, &s.ltpPositiveTube, &s.ltpNegativeTube, fs, &s.outputStageTube, fs);
    m_power.m_supply.prepare(fs, &s.powerSupply);
    m_power.prepareTransformer(fs, &s.outputTransformer, s.outputStageTube);
    // No parameter row moves this filter or the two shelves below, so they are set here alone, for
    // the current rate.
    m_cleanHighPass.setSampleRate(fs);
    m_cleanHighPass.setType(5);
    m_cleanHighPass.setQ(T(0.5f));
    m_cleanHighPass.setFrequency(T(321));
    m_driveLowShelf.setupLS(fs, T(350), T(-6), T(0.5f));
    m_driveHighShelf.setupHS(fs, T(2500), T(-6), T(0.5f));
    m_power.m_presence.setup(fs, T(25000), T(1e-7f), this->travel(s.tonestack.control4), T(4700), false, 1);
    // The loop starts from the stored feedback value, so what an earlier run left there is dropped
    // first.
    m_power.clearFeedback();
    // No row in kBindings covers feedbackAmount; a changed amount reaches this gain through
    // OnPrepare, not through setParameter.
    m_power.setFeedbackGain(T(0.9f), T(2), true, this->feedbackAmount(s.feedbackAmount));
}

template <typename T, int Q>
void amp_03<T, Q>::processChannel(T* x, int32_t count, int c)
{
    qvxRunSampleLoop([&] { channelLoop(x, count, c); });
}

// Processes one channel in place. Both channels read the gains at m_rampStart + j, so with a start
// of 64 the fourth sample reads position 67; the loop must not advance m_rampStart itself, or the
// second channel would hear a different part of the ramp.
template <typename T, int Q>
void amp_03<T, Q>::channelLoop(T* x, int32_t count, int c)
{
    ltpPowerSection<T, Q>& pw = m_power;
    // The pair oversampled, the output stage's signal quartered.
    constexpr qvxcLtpVariant kStage{.oversampledPair = true, .stageScale = 0.25f};
    T F = pw.m_feedback[c];
    for (int32_t j = 0; j < count; ++j) {
        const T in = m_signalIO.shapeSample(x[j], c);
        // The taps are read once per sample, before the power section runs. The first two triodes
        // use tap 2, the third uses tap 1, and the power section gets taps 1 and 0, like a real
        // filter chain where the early stages sit furthest from the rectifier.
        const T L0 = pw.m_supply.getTap(0, c);
        const T L1 = pw.m_supply.getTap(1, c);
        const T L2 = pw.m_supply.getTap(2, c);
        T y = m_inputStage.processSample(in, L2, c);
        // Only the chosen branch advances its pot and filter; the other keeps its state until the
        // switch comes back to it. The clean path enters its filter at a quarter of the drive
        // path's factor, about 12 dB lower.
        if (m_clean) {
            y = m_cleanGainPot.filterSample(y, c);
            y = m_cleanHighPass.runFirstOrderCarried(T(0.125f) * y, c);
        } else {
            y = m_driveGainPot.filterSample(y, c);
            y = m_driveLowShelf.runFirstOrderCarried(T(0.5f) * y, c);
        }
        y = m_triode1.processSample(y, L2, c);
        y = m_triode2.processSampleOversampled(y, L1, c);
        T t = m_toneStack.processFilterChainSample(y, c);
        // With the low shelf before the triodes, this leaves the band between roughly 350 and 2500
        // Hz about 6 dB above both ends. The low cut shapes what the triodes clip, while this one
        // comes after them.
        if (!m_clean)
            t = m_driveHighShelf.runFirstOrderCarried(t, c);
        const T d = t * m_driveFollow.at(this->m_rampStart + j) * T(0.33f);
        // Last sample's transformer signal, through the presence network.
        F = qvxPresenceLoop(pw, F, c);
        // The feedback passed in comes from the sample before, because this sample's transformer
        // signal does not exist until the call returns. That one-sample delay lets the loop be
        // computed without solving for its own output.
        const T out = pw.m_stage.template process<kStage>(d, F, L1, L0, L0, pw.m_feedbackGain, c);
        x[j] = qvxAmpOutputSample(m_signalIO, out, m_outputFollow.at(this->m_rampStart + j), c);
    }
    // Hands the local copy back, so the next block of this channel continues the feedback instead
    // of jumping at the block edge.
    pw.m_feedback[c] = F;
}

// The boxes are added in signal order, one column further for each triode. The board receives
// addresses inside m_state, so it works on the live record rather than on a copy.
template <typename T, int Q>
int32_t amp_03<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    amp_03Preset& s = this->m_state;
    board->addTubeStage(&s.inputStageTube, "Input stage", &m_inputStage, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.triodeTube1, "Triode", &m_triode1, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.triodeTube2, "Triode", &m_triode2, 0, 0);
    board->m_column++;
    qvxBoardArrow(board);
    qvxBoardToneToPower(board, &s.tonestack);
    m_power.fillBoard(board, &s.ltpPositiveTube, &s.ltpNegativeTube, &s.outputStageTube, &s.powerSupply,
                      &s.outputTransformer, &s.feedbackAmount, false);
    board->addSignalIO(&s.signalIO, &m_signalIO);
    return 1;
}

// The member bodies live in this source file, so these two pairs are the ones other sources can
// link against. Another pair of T and Q needs its own line here.
template class amp_03<float, 0>;
template class amp_03<double, 1>;
