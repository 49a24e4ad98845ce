/*
 * Builds a single-channel tube amp: it writes the default record, ties parameter ids to derive
 * steps, prepares the circuit blocks and runs them sample by sample. A knob arriving in
 * setParameter goes through kBindings, which stores it in m_state and names the derive step that
 * turns it into a pot position, shelf gain or output gain. OnPrepare sets the blocks up from that
 * same record. channelLoop then carries each sample from input stage to transformer, with the
 * stages sharing one power supply through its taps.
 */
#include "CorvaneTrion/modules/amps/amp_05.h"

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/circuit/qvxcTubeTypes.h"

void amp_05_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("amp_05", amp_05, 4);
}

// When this body runs the base and the members are already constructed, so virtual calls made from
// it reach this class's overrides. That is why OnSetPreset can be called here, after the knobs and
// followed gains are registered.
template <typename T, int Q>
amp_05<T, Q>::amp_05(qvxcGenericNative<T, Q>* engine) : qvxcGenericAmp<T, Q, amp_05Preset>(engine)
{
    this->m_knobReplay.setKnobs({qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kTreble,
                                 amp_05Ids::kGain1, amp_05Ids::kDrive});
    this->followGains({&m_driveFollow, &m_outputFollow});
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void amp_05<T, Q>::writeDefaults()
{
    amp_05Preset& s = this->m_state;
    qvxAmpSignalIODefaults(s.signalIO, 1.0f);
    s.preampGain = 5.0f;
    s.powerAmpDrive = 4.0f;
    s.outputLevel = 0.0f;
    qvxCentredTonestack(s.tonestack, 0.0f, 1);
    struct Preamp {
        qvxcTubeParams* t;
        float volt, attenuation, softness, grid, cathodeCap;
    };
    // One row per preamp tube. A zero in the last two columns means "keep what the tube type
    // loaded", not a value of zero: inputStage keeps its loaded gridResistor and triode3 its
    // loaded cathodeCapacitor.
    for (const Preamp& p : {Preamp{&s.inputStage, 310, -6, 0, 0, 0.5f}, Preamp{&s.triode1, 290, -14, 1, 220, 0.3f},
                            Preamp{&s.triode2, 283, -20, 1, 20, 0.5f}, Preamp{&s.triode3, 283, -12, 1, 20, 0}}) {
        // The type is loaded first so that the assignments after it have the last word on the
        // fields they touch.
        qvxcTubeTypes::loadTubeType(1, p.t);
        p.t->character = 5;
        p.t->saggedSupplyFactor = 0.75f;
        p.t->supplyVolt = p.volt;
        p.t->attenuationDb = p.attenuation;
        p.t->clipLimit = 1.0f;
        p.t->clipSoftness = p.softness;
        if (p.grid != 0)
            p.t->gridResistor = p.grid;
        if (p.cathodeCap != 0)
            p.t->cathodeCapacitor = p.cathodeCap;
    }
    // Set after the loop, since the type load inside it would come too late for anything written
    // earlier.
    s.triode2.cathodeTrebleBoost = 2.0f;
    s.triode2.cathodeUnbypassed = QVX_SWITCH_ON;
    for (qvxcTubeParams* t : {&s.ltpNegative, &s.ltpPositive}) {
        qvxcTubeTypes::loadTubeType(1, t);
        t->saggedSupplyFactor = 0.75f;
        t->supplyVolt = 380.0f;
        // The two halves of the pair differ in their plate load alone: 100 on the negative side
        // and 82 on the positive.
        t->plateLoad = t == &s.ltpNegative ? 100.0f : 82.0f;
        t->clipSoftness = 1.0f;
        t->attenuationDb = 0.0f;
        t->cathodeResistor = 1.0f;
        t->cathodeCapacitor = 0.0f;
        t->gridResistor = 27.0f;
        t->cathodeUnbypassed = QVX_SWITCH_ON;
    }
    qvxcTubeTypes::loadTubeType(8, &s.outputStage);
    s.outputStage.saggedSupplyFactor = 0.75f;
    s.outputStage.configuration = 2;
    s.outputStage.character = 5;
    qvxcPowerSupply<float, 0>::loadTemplate(2, &s.powerSupply);
    qvxcTransformer<float, 0>::loadDefaults(5, &s.outputTransformer);
}

// The size counts the three tone rows served by toneStackChanged plus the three listed here. It is
// spelled out in the header as well, so a new row means changing both.
template <typename T, int Q>
const std::array<qvxBinding<amp_05<T, Q>, amp_05Preset>, 3 + 3>
    amp_05<T, Q>::kBindings = amp_05::template bindings<amp_05>(
        &amp_05::toneStackChanged,
        {
            {.id = amp_05Ids::kDrive, .number = amp_05::driveWord, .derive = &amp_05::driveChanged},
            {.id = qvxcGenericAmpIds::kOutputLevel, .number = amp_05::levelWord, .derive = &amp_05::levelChanged},
            {.id = amp_05Ids::kGain1, .number = gainWord, .derive = &amp_05::gainChanged},
        });

template <typename T, int Q>
bool amp_05<T, Q>::setParameter(int32_t id, float value, int32_t intValue, bool boolValue)
{
    return qvxSetBound(*this, this->m_state, kBindings, qvxAmpBaseId(id), value, intValue, boolValue);
}

template <typename T, int Q>
bool amp_05<T, Q>::getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue)
{
    return qvxGetBound(this->m_state, kBindings, qvxAmpBaseId(id), value, intValue, boolValue);
}

// The gain knob is in the level's law; the drive sends the level again too,
// as it always has.
template <typename T, int Q>
void amp_05<T, Q>::driveChanged(int32_t)
{
    const float drive = this->m_state.powerAmpDrive;
    // This is the value m_driveFollow is bound to, and channelLoop multiplies the tone stack's
    // output by that follower.
    m_powerDrive = this->travel(drive);
    // The filter recomputes only when the band gain changes.
    m_lowShelf.setBandGainDB(T(12) - T(0.5f) * T(this->knob(drive)));
    this->resendLevel();
}

// The second argument grows by half of the gain knob: a knob of 5 gives 38.5 and a knob of 10
// gives 41. Because preampGain is read here, whatever changes the gain has to run this step again.
template <typename T, int Q>
void amp_05<T, Q>::levelChanged(int32_t)
{
    const amp_05Preset& s = this->m_state;
    m_power.m_outputGain = this->outputGain(s.outputLevel, 36.0f + 0.5f * this->knob(s.preampGain));
}

template <typename T, int Q>
void amp_05<T, Q>::gainChanged(int32_t)
{
    // The pot takes the travel value, while levelChanged reads the gain through knob(), so the two
    // steps use different views of the same stored number.
    m_preampPot.setPosition(this->travel(this->m_state.preampGain));
    this->resendLevel();
}

// Blocks are set up before the parameters that act on them are sent: kGain1 moves m_preampPot and
// kDrive changes m_lowShelf, so both must already have their sample rate.
template <typename T, int Q>
void amp_05<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "amp_05", "OnPrepare"));
    amp_05Preset& s = this->m_state;
    const T fs = this->rate();
    m_io.setup(fs, &s.signalIO);
    m_preampPot.setup(fs, T(1000000), T(1.7e-10f), this->travel(s.preampGain), T(-1), true, 0);
    m_lowShelf.setSampleRate(fs);
    m_lowShelf.setType(2);
    m_lowShelf.setFrequency(T(230));
    // A starting value only. Sending kDrive below replaces it with 12 less half the drive, which
    // is 10 dB at the default drive of 4.
    m_lowShelf.setBandGainDB(T(12));
    this->setParameterFloat(amp_05Ids::kGain1, this->used(s.preampGain));
    this->setParameterFloat(qvxcGenericAmpIds::kOutputAdjust, this->used(s.outputLevel));
    this->setParameterFloat(amp_05Ids::kDrive, this->used(s.powerAmpDrive));
    m_tonestack.setup(fs, &s.tonestack);
    m_inputStage.prepare(fs, &s.inputStage);
    m_triode1.prepare(fs, &s.triode1);
    m_triode2.prepare(fs, &s.triode2);
    m_triode3.prepare(fs, &s.triode3);
    m_power.prepareStages(fs, &s.ltpPositive, &s.ltpNegative, fs, &s.outputStage, fs);
    m_power.m_supply.prepare(fs, &s.powerSupply);
    m_power.prepareTransformer(fs, &s.outputTransformer, s.outputStage);
    m_power.clearFeedback();
}

template <typename T, int Q>
void amp_05<T, Q>::processChannel(T* x, int32_t count, int c)
{
    qvxRunSampleLoop([&] { channelLoop(x, count, c); });
}

// Runs one channel through the whole circuit in place. The taps are read at the top and the
// current is drawn near the end, so the tubes work from the supply as earlier samples left it.
template <typename T, int Q>
void amp_05<T, Q>::channelLoop(T* x, int32_t count, int c)
{
    ltpPowerSection<T, Q>& pw = m_power;
    for (int32_t j = 0; j < count; ++j) {
        const T in = m_io.shapeSample(x[j], c);
        const T level = pw.m_supply.getTap(0, c);
        const T s1 = pw.m_supply.getTap(1, c);
        const T s2 = pw.m_supply.getTap(2, c);
        T b = m_inputStage.processSample(in, s2, c);
        b = m_preampPot.filterSample(b, c);
        b = m_triode1.processSample(b, s2, c);
        // The factor is 1/32, applied ahead of triode2. The sign flip on the next line turns the
        // signal over before triode3, so the two stages see opposite polarities.
        b = m_triode2.processSample(T(0.03125f) * b, s1, c);
        b = m_triode3.processSample(-b, s1, c);
        // The follower is indexed from m_rampStart, not from zero, so a piece that starts partway
        // along a ramp picks up the gain at its own position.
        const T d = m_tonestack.processFilterChainSample(b, c) * m_driveFollow.at(this->m_rampStart + j);
        // The constant zero is the pair's second input; no feedback value is read in this loop.
        const T o = pw.m_stage.template drivePair<qvxcLtpVariant{.oversampledPair = true}>(d, T(0), s1, level, c);
        const T shelved = m_lowShelf.runFirstOrderCarried(-o, c);
        // The supply is loaded with the shelved signal, so the shelf gain, and with it the drive
        // knob, also affects the sag.
        pw.m_supply.drawCurrent(shelved, c);
        T preFilter;
        // The scaling by 1/8 going in and 4 coming out leaves a net factor of 1/2 around the
        // transformer. preFilter is there because the call wants somewhere to write it; its value
        // is not used.
        const T e = pw.m_transformer.processSample(T(0.125f) * shelved, c, level, &preFilter) * T(4);
        x[j] = m_io.shapeOutputSample(e, c) * m_outputFollow.at(this->m_rampStart + j);
    }
}

// Each stage is passed with both its stored record and its running object. Columns follow the
// signal path, and the two pair tubes share one because m_column is not advanced between them.
template <typename T, int Q>
int32_t amp_05<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    amp_05Preset& s = this->m_state;
    board->addTubeStage(&s.inputStage, "Input stage", &m_inputStage, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.triode1, "Triode", &m_triode1, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.triode2, "Triode", &m_triode2, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.triode3, "Triode", &m_triode3, 0, 0);
    board->m_column++;
    qvxBoardArrow(board);
    qvxBoardToneToPower(board, &s.tonestack);
    board->addTubeStage(&s.ltpPositive, "LTP (Positive input)", &m_power.m_positive, 0, 0);
    board->addTubeStage(&s.ltpNegative, "LTP (Negative input)", &m_power.m_negative, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.outputStage, "Output stage", &m_power.m_output, 0, 0);
    board->m_column++;
    board->addPowerSupply(&s.powerSupply, &m_power.m_supply);
    board->addOutputTransformer(&s.outputTransformer);
    board->addSignalIO(&s.signalIO, &m_io);
    return 1;
}

// The header declares these two instantiations extern and the member bodies live here, so another
// T and Q pair needs a line in both places.
template class amp_05<float, 0>;
template class amp_05<double, 1>;
