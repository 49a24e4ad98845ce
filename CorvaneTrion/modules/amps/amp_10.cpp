/*
 * Turns a stored float record into a running amplifier. A parameter id is looked up in one binding
 * table, which leads to a word of the record and to a derive step that carries the new value into
 * the circuit blocks. OnPrepare sets those blocks up from the record, supply first because the
 * tube records take its sag factor. The sample loop then carries two feedback values, one around
 * the clipper and one around the power section, from sample to sample and across blocks.
 */
#include "CorvaneTrion/modules/amps/amp_10.h"

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/circuit/qvxcTubeTypes.h"

void amp_10_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("amp_10", amp_10, 4);
}

template <typename T, int Q>
amp_10<T, Q>::amp_10(qvxcGenericNative<T, Q>* engine) : qvxcGenericAmp<T, Q, amp_10Preset>(engine)
{
    this->m_knobReplay.setKnobs({qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kTreble,
                                 qvxcGenericAmpIds::kPresence, amp_10Ids::kGain1, amp_10Ids::kGain2});
    this->followGains({&m_driveFollow, &m_outputFollow});
    // This comes last and in this constructor: virtual calls made during base construction would
    // not reach amp_10's overrides, and the members above exist only by now.
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void amp_10<T, Q>::writeDefaults()
{
    amp_10Preset& s = this->m_state;
    s.preampGain = 5.0f;
    s.diodeGain = 10.0f;
    s.powerAmpDrive = 5.0f;
    s.outputLevel = 0.0f;
    // loadTubeType comes first so that the shared settings, and the adjustments further down, land
    // on top of the loaded type. The += lines depend on this order, as they add to the loaded
    // capacitances.
    for (qvxcTubeParams* t : {&s.triode1, &s.triode2, &s.triode3, &s.ltpPositive, &s.ltpNegative}) {
        qvxcTubeTypes::loadTubeType(1, t);
        t->supplyVolt = 320.0f;
        t->clipSoftness = 1.0f;
        // The first triode keeps the loaded cathode setting and gets its own cathodeCapacitor
        // below.
        if (t != &s.triode1)
            t->cathodeUnbypassed = QVX_SWITCH_ON;
    }
    qvxcTubeParams& t1 = s.triode1;
    t1.couplingHz = 50.0f;
    t1.cathodeTrebleBoost = 0.5f;
    t1.cathodeResistor = 2.7f;
    t1.cathodeCapacitor = 0.68f;
    t1.plateLoad = 100.0f;
    t1.gridPlateCap += 2.2e-11f;
    t1.gridResistor = 10.0f;
    qvxcTubeParams& t2 = s.triode2;
    t2.clipSoftness = 0.0f;
    t2.cathodeResistor = 1.7f;
    t2.plateLoad = 220.0f;
    t2.gridResistor = 100.0f;
    t2.attenuationDb = 0.0f;
    qvxcTubeParams& t3 = s.triode3;
    t3.cathodeResistor = 1.5f;
    t3.plateLoad = 150.0f;
    t3.gridCathodeCap += 4.7e-11f;
    t3.gridResistor = 27.0f;
    // Both halves get the same values, replacing the shared ones: the supply goes from 320 to 340,
    // for example.
    for (qvxcTubeParams* t : {&s.ltpPositive, &s.ltpNegative}) {
        t->supplyVolt = 340.0f;
        t->cathodeResistor = 2.0f;
        t->plateLoad = 100.0f;
        t->gridResistor = 2.0f;
        t->attenuationDb = -3.0f;
    }
    // The output stage is not in the first loop, so it needs its own type load and supply voltage
    // here.
    qvxcTubeParams& out = s.outputStage;
    qvxcTubeTypes::loadTubeType(15, &out);
    out.character = 5;
    out.supplyVolt = 350.0f;
    out.configuration = 2;
    out.cathodeResistor = 0.0f;
    out.gridResistor = 2.0f;
    out.cathodeUnbypassed = QVX_SWITCH_ON;
    // The record holds floats whatever T is, so the float build of the supply fills it for the
    // double engine too.
    qvxcPowerSupply<float, 0>::loadTemplate(5, &s.powerSupply);
    s.powerSupply.filterTapCapacitorUf = 25.0f;
    s.outputTransformer.matching = 3;
    s.outputTransformer.primaryHighPass = 10.0f;
    s.outputTransformer.secondaryLowPass = 12000.0f;
    s.outputTransformer.directContribution = 0.05f;
    s.outputTransformer.matchingCoefficient = -1.0f;
    s.outputTransformer.fluxLeakage = 0.0003f;
    qvxCentredTonestack(s.tonestack, 5.0f, 10);
    s.nfbAmount = 1.0f;
    s.diodeHeadroomDb = -9.0f;
    s.diodeFeedbackDb = -6.0f;
    qvxAmpSignalIODefaults(s.signalIO, 0.125f);
}

template <typename T, int Q>
const auto& amp_10<T, Q>::bindingTable()
{
    // The part number lets one accessor and one derive step serve several rows: kTreble passes 2
    // to both toneWord and toneChanged. The table is static, so the returned reference stays
    // valid.
    static constexpr qvxBinding<amp_10<T, Q>, amp_10Preset> rows[] = {
        {.id = qvxcGenericAmpIds::kBass, .part = 0, .number = amp_10::toneWord, .derive = &amp_10::toneChanged},
        {.id = qvxcGenericAmpIds::kMid, .part = 1, .number = amp_10::toneWord, .derive = &amp_10::toneChanged},
        {.id = qvxcGenericAmpIds::kTreble, .part = 2, .number = amp_10::toneWord, .derive = &amp_10::toneChanged},
        {.id = amp_10Ids::kDrive, .number = amp_10::driveWord, .derive = &amp_10::driveChanged},
        {.id = qvxcGenericAmpIds::kOutputLevel, .number = amp_10::levelWord, .derive = &amp_10::updateOutputGain},
        {.id = amp_10Ids::kGain1, .part = 0, .number = amp_10::gainWord, .derive = &amp_10::potChanged},
        {.id = amp_10Ids::kGain2, .part = 1, .number = amp_10::gainWord, .derive = &amp_10::potChanged},
        {.id = qvxcGenericAmpIds::kPresence, .number = amp_10::presenceWord, .derive = &amp_10::presenceChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool amp_10<T, Q>::setParameter(int32_t id, float value, int32_t intValue, bool boolValue)
{
    // Setting and getting both pass the id through qvxAmpBaseId, so an id reaches the same row in
    // either direction.
    return qvxSetBound(*this, this->m_state, bindingTable(), qvxAmpBaseId(id), value, intValue, boolValue);
}

template <typename T, int Q>
bool amp_10<T, Q>::getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue)
{
    return qvxGetBound(this->m_state, bindingTable(), qvxAmpBaseId(id), value, intValue, boolValue);
}

template <typename T, int Q>
float& amp_10<T, Q>::toneWord(amp_10Preset& s, int32_t knob)
{
    // Relies on bass, mid and treble having consecutive ids: part 2 asks for kBass + 2, the treble
    // word.
    return *qvxToneWord(s.tonestack, qvxcGenericAmpIds::kBass + knob);
}

// The stack's own copy of the knob gets the stored word sanitised.
template <typename T, int Q>
void amp_10<T, Q>::toneChanged(int32_t knob)
{
    *qvxToneWord(m_tonestack.params, qvxcGenericAmpIds::kBass + knob) = this->used(toneWord(this->m_state, knob));
    // Must follow the write above, since the stack works from its own params and not from the
    // preset.
    m_tonestack.update();
}

// The pots never sit fully down: a hundredth of the way up at 0.
template <typename T, int Q>
void amp_10<T, Q>::potChanged(int32_t pot)
{
    // The top of the range is reached exactly: a knob value of 10 gives (9.9 + 0.1) * 0.1 = 1.0,
    // and 5 gives 0.505.
    const T position = (T(0.99f) * T(this->knob(gainWord(this->m_state, pot))) + T(0.1f)) * T(0.1f);
    (pot == 0 ? m_preampPot : m_diodePot).setPosition(position);
    qvxResendLevel(*this, qvxcGenericAmpIds::kOutputAdjust, this->m_state.outputLevel);
}

template <typename T, int Q>
void amp_10<T, Q>::driveChanged(int32_t)
{
    // Kept on the 0..10 knob scale; channelLoop multiplies it by 0.1.
    m_powerDrive = T(this->knob(this->m_state.powerAmpDrive));
    qvxResendLevel(*this, qvxcGenericAmpIds::kOutputAdjust, this->m_state.outputLevel);
}

template <typename T, int Q>
void amp_10<T, Q>::presenceChanged(int32_t)
{
    // OnPrepare maps control4 with the same travel() call, so a knob move and a fresh prepare
    // agree on the position.
    m_power.m_presence.setPosition(this->travel(this->m_state.tonestack.control4));
}

template <typename T, int Q>
void amp_10<T, Q>::updateOutputGain(int32_t)
{
    // The sample loop reads this gain through m_outputFollow, which is built on this member, and
    // not directly.
    m_power.m_outputGain = this->outputGain(this->m_state.outputLevel, 40.0f);
}

template <typename T, int Q>
void amp_10<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "amp_10", "OnPrepare"));
    amp_10Preset& s = this->m_state;
    const T fs = this->rate();
    m_io.setup(fs, &s.signalIO);
    // The supply has to be prepared before the sag factor is read from it, and the factor has to
    // be in all six tube records before the stages are prepared from them.
    m_power.m_supply.prepare(fs, &s.powerSupply);
    for (qvxcTubeParams* t : {&s.triode1, &s.triode2, &s.triode3, &s.ltpPositive, &s.ltpNegative, &s.outputStage})
        t->saggedSupplyFactor = m_power.m_supply.getSaggedSupplyFactor();
    m_triode1.prepare(fs, &s.triode1);
    m_triode2.prepare(fs, &s.triode2);
    m_triode3.prepare(fs, &s.triode3);
    m_power.prepareStages(fs, &s.ltpPositive, &s.ltpNegative, fs, &s.outputStage, fs);
    m_power.prepareTransformer(fs, &s.outputTransformer, s.outputStage);
    m_tonestack.setup(fs, &s.tonestack);
    // The diode record is local, so its type is fixed here; a preset changes the clipper through
    // headroom, feedback and the gain pot in front of it.
    qvxcDiodeParams diode{};
    qvxcDiode<T, Q>::loadDiodeType(11, &diode);
    m_diode.setParameters(fs, &diode, true);
    // At the silence level the clipper is silent: its input is left as it is
    // rather than scaled by 1/0.
    m_headroomGain = this->outputGain(s.diodeHeadroomDb, 0.0f);
    m_headroomInverse = m_headroomGain == T(0) ? T(1) : T(1) / m_headroomGain;
    m_preampPot.setup(fs, T(1000000), T(2.2e-10f), T(1), T(-1), true, 0);
    m_diodePot.setup(fs, T(1000000), T(2.2e-10f), T(1), T(-1), true, 0);
    // The gains are sent by id so that the pot positions come from potChanged's formula. The pots
    // must already be set up at this point.
    this->setParameterFloat(amp_10Ids::kGain1, this->used(s.preampGain));
    this->setParameterFloat(amp_10Ids::kGain2, this->used(s.diodeGain));
    this->setParameterFloat(amp_10Ids::kDrive, this->used(s.powerAmpDrive));
    // Both channels start without clipper history; otherwise the first sample would feed back a
    // value from before the prepare.
    m_diodeFeedback[0] = m_diodeFeedback[1] = T(0);
    m_diodeFeedbackGain = this->outputGain(s.diodeFeedbackDb, 0.0f);
    m_power.clearFeedback();
    m_power.setFeedbackGain(T(0.9f), T(2), false, this->feedbackAmount(s.nfbAmount));
    m_power.m_presence.setup(fs, T(25000), T(1e-7f), this->travel(s.tonestack.control4), T(4700), false, 1);
}

template <typename T, int Q>
void amp_10<T, Q>::processChannel(T* x, int32_t count, int c)
{
    qvxRunSampleLoop([&] { channelLoop(x, count, c); });
}

template <typename T, int Q>
void amp_10<T, Q>::channelLoop(T* x, int32_t count, int c)
{
    ltpPowerSection<T, Q>& pw = m_power;
    // The pair oversampled; the supply draws the full output, the transformer takes a quarter.
    constexpr qvxcLtpVariant kStage{.oversampledPair = true, .transformerScale = 0.25f};
    // Local copies of this channel's feedback, written back after the loop so that the next block
    // continues where this one ends. The channel index must be 0 or 1, the size of
    // m_diodeFeedback.
    T F = pw.m_feedback[c];
    T D = m_diodeFeedback[c];
    const T diodeFeedback = T(0.02f) * m_diodeFeedbackGain;
    for (int32_t j = 0; j < count; ++j) {
        // Brings the 0..10 drive to a factor of 0..1: 5 halves the tone stack's output, and 0
        // leaves the pair with no input from it.
        const T drive = T(0.1f) * m_driveFollow.at(this->m_rampStart + j);
        const T in = m_io.shapeSample(x[j], c);
        // The taps are read once, before any stage runs, so the whole sample sees one set of
        // voltages. Tap 1 feeds the three triodes and the pair, tap 0 the output stage.
        const T s0 = pw.m_supply.getTap(0, c);
        const T b = pw.m_supply.getTap(1, c);
        const T t1 = m_triode1.processSample(in, b, c);
        // D still holds the clipper's output from the previous sample, so the loop around this
        // triode and the diode has a one-sample delay and needs no solving. The feedback is small:
        // at -6 dB, a gain of about 0.5, roughly 0.01 of D is added.
        const T t2 = m_triode2.processSample(t1 * m_preampPot.m_mix + D * diodeFeedback, b, c);
        const T u = m_diodePot.filterSample(t2, c);
        // Dividing by the headroom gain before the clipper and multiplying after it moves the
        // clipping level without changing the gain for small signals. With a headroom gain of 0.5,
        // an input of 0.5 meets the diode curve at 1 and the result is halved again.
        D = m_diode.processSymmetric(u * m_headroomInverse) * m_headroomGain;
        const T t3 = m_triode3.processSampleOversampled(D, b, c);
        const T d = m_tonestack.processFilterChainSample(t3, c) * drive;
        F = qvxPresenceLoop(pw, F, c);
        const T out = pw.m_stage.template process<kStage>(d, F, b, b, s0, pw.m_feedbackGain, c);
        x[j] = qvxAmpOutputSample(m_io, out, m_outputFollow.at(this->m_rampStart + j), c);
    }
    pw.m_feedback[c] = F;
    m_diodeFeedback[c] = D;
}

template <typename T, int Q>
int32_t amp_10<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    amp_10Preset& s = this->m_state;
    board->addTubeStage(&s.triode1, "Triode", &m_triode1, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.triode2, "Triode", &m_triode2, 0, 0);
    board->m_column++;
    // The gain and its inverse are handed over together because the loop uses both; changing one
    // alone would alter the clipper's level as well as its headroom. The feedback gain further
    // down has no inverse, hence its nullptr.
    board->addDB(&s.diodeHeadroomDb, &m_headroomGain, &m_headroomInverse, 1,
                 "Clipping diode headroom. Greater value = less clipping.");
    board->m_column++;
    board->addImage("tweak_diode.png", "Diode clipping circuit", -1, -1);
    board->m_column++;
    board->addDB(&s.diodeFeedbackDb, &m_diodeFeedbackGain, nullptr, 1, "Diode negative feedback.");
    board->m_column++;
    board->addTubeStage(&s.triode3, "Triode", &m_triode3, 0, 0);
    board->m_column++;
    qvxBoardToneToPower(board, &s.tonestack);
    m_power.fillBoard(board, &s.ltpPositive, &s.ltpNegative, &s.outputStage, &s.powerSupply, &s.outputTransformer,
                      &s.nfbAmount, true);
    board->addSignalIO(&s.signalIO, &m_io);
    return 1;
}

// The template bodies live in this file, so these two builds, matching the header's extern
// declarations, are the ones other files can link to.
template class amp_10<float, 0>;
template class amp_10<double, 1>;
