/*
 * Models a two-channel amplifier whose knobs and sample loop both follow one flag,
 * m_bGuitarChannel. A parameter id is looked up in that channel's binding table, which names the
 * record word to store and the step that carries the change into the stages. Audio passes the
 * selected channel's input triode, tone stack, gain pot and second triode, then a power section
 * both channels share. The flag has to be current before the output gain is computed, because that
 * gain depends on the selected channel's gain knob.
 */
#include "CorvaneTrion/modules/amps/amp_08.h"

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/circuit/qvxcTubeTypes.h"

namespace {

// The words both 7025 stages of a channel set over the type's defaults.
void channelTriode(qvxcTubeParams& t, float cathodeR, float gridR, float attenuationDb)
{
    // The type load has to come first: the assignments below replace some of the words it fills,
    // and loading afterwards would put the type's values back.
    qvxcTubeTypes::loadTubeType(4, &t);
    t.character = 5;
    t.supplyVolt = 375.0f;
    t.clipLimit = 1.0f;
    t.clipSoftness = 1.0f;
    t.cathodeResistor = cathodeR;
    t.cathodeCapacitor = 5.0f;
    t.plateLoad = 100.0f;
    t.gridResistor = gridR;
    t.attenuationDb = attenuationDb;
}

void tonestack(qvxcTonestackParams& t, float bass, float mid, float treble, int32_t modelId)
{
    t.bass = bass;
    t.mid = mid;
    t.treble = treble;
    t.control4 = 0.0f;
    t.modelId = modelId;
}

}  // namespace

void amp_08_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("amp_08", amp_08, 4);
}

template <typename T, int Q>
amp_08<T, Q>::amp_08(qvxcGenericNative<T, Q>* engine) : qvxcGenericAmp<T, Q, amp_08Preset>(engine)
{
    this->m_knobReplay.setKnobs({qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kTreble,
                                 qvxcGenericAmpIds::kPresence, amp_08Ids::kGain1});
    this->followGains({&m_driveFollow, &m_outputFollow});
    this->OnSetPreset(nullptr, 0);
    deriveRuntime();
}

template <typename T, int Q>
void amp_08<T, Q>::writeDefaults()
{
    amp_08Preset& s = this->m_state;
    qvxAmpSignalIODefaults(s.signalIO, 1.0f);
    s.channelSwitch = QVX_SWITCH_ON;
    s.gainBass = 5.0f;
    s.gainGuitar = 5.0f;
    s.drive = 10.0f;
    s.outputLevel = 0.0f;
    s.deepSwitch = 0;
    s.brightSwitch = QVX_SWITCH_ON;
    s.feedbackCoefficient = 1.0f;
    tonestack(s.tonestackGuitar, 5.0f, 4.0f, 7.0f, 1);
    tonestack(s.tonestackBass, 5.0f, 5.0f, 5.0f, 7);

    // The input stages' attenuation is stored as negative zero; it reads 0.
    channelTriode(s.tubeBassInput, 1.5f, 68.0f, -0.0f);
    channelTriode(s.tubeBassSecond, 1.04f, 34.0f, 0.0f);
    // The guitar channel's stages are the bass channel's, the input one with a larger bypass.
    s.tubeGuitarInput = s.tubeBassInput;
    // Of these four words only the capacitor changes, from 5 to 25; the others restate what the
    // copy brought, so they hold even if the bass values are edited.
    s.tubeGuitarInput.attenuationDb = -0.0f;
    s.tubeGuitarInput.cathodeResistor = 1.5f;
    s.tubeGuitarInput.cathodeCapacitor = 25.0f;
    s.tubeGuitarInput.gridResistor = 68.0f;
    s.tubeGuitarSecond = s.tubeBassSecond;
    s.tubeGuitarSecond.attenuationDb = 0.0f;
    for (qvxcTubeParams* t : {&s.tubeLtpPositive, &s.tubeLtpNegative}) {
        qvxcTubeTypes::loadTubeType(5, t);
        t->supplyVolt = 430.0f;
        t->plateLoad = 47.0f;
        t->clipSoftness = 1.0f;
        t->attenuationDb = 0.0f;
        t->cathodeResistor = 0.9f;
        t->cathodeUnbypassed = QVX_SWITCH_ON;
        t->gridResistor = 1.0f;
    }
    qvxcTubeParams& out = s.tubeOutput;
    qvxcTubeTypes::loadTubeType(10, &out);
    out.configuration = 2;
    out.character = 5;
    out.supplyVolt = 470.0f;
    out.biasClass = 0.67f;

    qvxcPowerSupply<float, 0>::loadTemplate(1, &s.powerSupply);
    qvxcTransformer<float, 0>::loadDefaults(5, &s.transformer);
}

// Reads the gain through m_bGuitarChannel, not through the record's switch, so the flag has to be
// set first. The bool serves as the channel number, 1 picking gainGuitar. With a gain of 5 the
// offset is 31 + 2.5 = 33.5, and a level of 0 gives exp(-33.5 / 8.656), about 0.021.
template <typename T, int Q>
T amp_08<T, Q>::levelLaw(float storedLevel)
{
    return this->outputGain(storedLevel, 31.0f + 0.5f * this->used(gainWord(this->m_state, m_bGuitarChannel)));
}

// The channel flag is set before levelLaw runs; in the other order the output gain would follow
// the channel used before. A stored drive of 10 becomes 1.0.
template <typename T, int Q>
void amp_08<T, Q>::deriveRuntime()
{
    const amp_08Preset& s = this->m_state;
    m_bGuitarChannel = qvxSwitchIsOn(s.channelSwitch);
    m_bBright = qvxSwitchIsOn(s.brightSwitch);
    m_fDrive = this->travel(s.drive);
    m_power.m_outputGain = levelLaw(s.outputLevel);
}

// The part goes to both the word function and the derive step: for channel 1, kBass resolves to
// tonestackGuitar.bass and then bassChanged(1). Rows without a part name words held once, so they
// are the same in both tables and the channel switch is found whichever channel plays.
template <typename T, int Q>
constexpr typename amp_08<T, Q>::Bindings amp_08<T, Q>::channelBindings(int32_t channel)
{
    return {{
        {.id = qvxcGenericAmpIds::kBass, .part = channel, .number = bassWord, .derive = &amp_08::bassChanged},
        {.id = qvxcGenericAmpIds::kMid, .part = channel, .number = midWord, .derive = &amp_08::midChanged},
        {.id = qvxcGenericAmpIds::kTreble, .part = channel, .number = trebleWord, .derive = &amp_08::trebleChanged},
        {.id = amp_08Ids::kChannelSwitch, .onOff = channelWord, .derive = &amp_08::channelChanged},
        {.id = amp_08Ids::kDeepSwitch, .onOff = deepWord, .derive = &amp_08::deepChanged},
        {.id = amp_08Ids::kBrightSwitch, .onOff = brightWord, .derive = &amp_08::brightChanged},
        {.id = amp_08Ids::kDrive, .number = driveWord, .derive = &amp_08::driveChanged},
        {.id = qvxcGenericAmpIds::kOutputLevel, .number = levelWord, .derive = &amp_08::updateOutputGain},
        {.id = amp_08Ids::kGain1, .part = channel, .number = gainWord, .derive = &amp_08::gainChanged},
    }};
}

template <typename T, int Q>
const typename amp_08<T, Q>::Bindings amp_08<T, Q>::kBindings[2] = {channelBindings(0), channelBindings(1)};

// The table is picked by the flag as it stands before the call, so kGain1 and the tone ids change
// the playing channel and leave the other channel's stored values alone.
template <typename T, int Q>
bool amp_08<T, Q>::setParameter(int32_t id, float value, int32_t intValue, bool boolValue)
{
    return qvxSetBound(*this, this->m_state, kBindings[m_bGuitarChannel], qvxAmpBaseId(id), value, intValue, boolValue);
}

// Reads through the same table as setParameter, so after a channel switch kGain1 and the tone ids
// return the other channel's stored values.
template <typename T, int Q>
bool amp_08<T, Q>::getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue)
{
    return qvxGetBound(this->m_state, kBindings[m_bGuitarChannel], qvxAmpBaseId(id), value, intValue, boolValue);
}

// The stack's own copy of the knob gets the stored word sanitised.
template <typename T, int Q>
void amp_08<T, Q>::toneChanged(int32_t channel, int32_t knob)
{
    qvxToneKnobCopied(channel == 1 ? m_tonestackGuitar : m_tonestackBass, stackWords(this->m_state, channel), knob);
}

// The output gain keeps the law of the channel it was set for until the
// next drive, gain or level change.
template <typename T, int Q>
void amp_08<T, Q>::channelChanged(int32_t)
{
    // Flipping the flag is enough, as OnPrepare readies the stages of both channels; channelLoop
    // reads it once at its start, so the change waits for the next call.
    m_bGuitarChannel = qvxSwitchIsOn(this->m_state.channelSwitch);
}

template <typename T, int Q>
void amp_08<T, Q>::deepChanged(int32_t)
{
    // update() comes after the flag so the stack is recomputed for the circuit just chosen. The
    // guitar stack is not touched by this switch.
    m_tonestackBass.alternateCircuit = qvxSwitchIsOn(this->m_state.deepSwitch);
    m_tonestackBass.update();
}

template <typename T, int Q>
void amp_08<T, Q>::brightChanged(int32_t)
{
    m_bBright = qvxSwitchIsOn(this->m_state.brightSwitch);
}

template <typename T, int Q>
void amp_08<T, Q>::driveChanged(int32_t)
{
    // The level law has no drive term, but sending the level again also brings the output gain up
    // to date after a channel switch.
    m_fDrive = this->travel(this->m_state.drive);
    qvxResendLevel(*this, qvxcGenericAmpIds::kOutputAdjust, this->m_state.outputLevel);
}

template <typename T, int Q>
void amp_08<T, Q>::gainChanged(int32_t channel)
{
    (channel == 1 ? m_splitGuitar : m_splitBass).setPosition(this->travel(gainWord(this->m_state, channel)));
    // Half the gain is part of the level law, so the output gain has to be worked out again.
    // Raising the gain from 5 to 7 moves the offset from 33.5 to 34.5 and lowers the output gain
    // by about 11 percent.
    qvxResendLevel(*this, qvxcGenericAmpIds::kOutputAdjust, this->m_state.outputLevel);
}

template <typename T, int Q>
void amp_08<T, Q>::updateOutputGain(int32_t)
{
    m_power.m_outputGain = levelLaw(this->m_state.outputLevel);
}

template <typename T, int Q>
void amp_08<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "amp_08", "OnPrepare"));
    amp_08Preset& s = this->m_state;
    ltpPowerSection<T, Q>& pw = m_power;
    const T fs = this->rate();
    m_signalIO.setup(fs, &s.signalIO);
    // The supply is prepared before the stages because its sagged factor is written into six tube
    // records further down, and these must hold it when the stages are prepared.
    pw.m_supply.prepare(fs, &s.powerSupply);
    m_tonestackGuitar.setup(fs, &s.tonestackGuitar);
    m_tonestackBass.setup(fs, &s.tonestackBass);
    // The channel before the level: the law reads the gain of the channel
    // the record selects, not of the one the module played before it.
    this->setParameterBool(amp_08Ids::kChannelSwitch, qvxSwitchIsOn(s.channelSwitch));
    this->setParameterFloat(qvxcGenericAmpIds::kOutputAdjust, this->used(s.outputLevel));
    this->setParameterFloat(amp_08Ids::kDrive, this->used(s.drive));
    this->setParameterBool(amp_08Ids::kBrightSwitch, qvxSwitchIsOn(s.brightSwitch));
    this->setParameterBool(amp_08Ids::kDeepSwitch, qvxSwitchIsOn(s.deepSwitch));
    // The output stage keeps its own supply factor.
    for (qvxcTubeParams* t : {&s.tubeBassInput, &s.tubeGuitarInput, &s.tubeBassSecond, &s.tubeGuitarSecond,
                              &s.tubeLtpPositive, &s.tubeLtpNegative})
        t->saggedSupplyFactor = pw.m_supply.getSaggedSupplyFactor();
    m_tubeBassInput.prepare(fs, &s.tubeBassInput);
    m_tubeGuitarInput.prepare(fs, &s.tubeGuitarInput);
    m_tubeBassSecond.prepare(fs, &s.tubeBassSecond);
    m_tubeGuitarSecond.prepare(fs, &s.tubeGuitarSecond);
    pw.prepareStages(fs, &s.tubeLtpPositive, &s.tubeLtpNegative, fs, &s.tubeOutput, fs);
    pw.prepareTransformer(fs, &s.transformer, s.tubeOutput);
    // Both pots take their positions straight from the record, since kGain1 would reach the
    // selected channel's pot and leave the other behind.
    m_splitBass.setup(fs, T(1000000), T(1e-10f), this->travel(s.gainBass), T(-1), true, 0);
    m_splitGuitar.setup(fs, T(1000000), T(1.2e-10f), this->travel(s.gainGuitar), T(-1), true, 0);
    // Drops the feedback sample left from an earlier run, which channelLoop would otherwise load
    // as its starting value.
    pw.clearFeedback();
    pw.setFeedbackGain(T(0.45f), T(1), false, this->feedbackAmount(s.feedbackCoefficient));
}

template <typename T, int Q>
void amp_08<T, Q>::processChannel(T* x, int32_t count, int c)
{
    qvxRunSampleLoop([&] { channelLoop(x, count, c); });
}

template <typename T, int Q>
void amp_08<T, Q>::channelLoop(T* x, int32_t count, int c)
{
    ltpPowerSection<T, Q>& pw = m_power;
    const bool guitar = m_bGuitarChannel;
    qvxcTube3<T, Q>& input = guitar ? m_tubeGuitarInput : m_tubeBassInput;
    qvxcTonestack<T, Q>& stack = guitar ? m_tonestackGuitar : m_tonestackBass;
    qvxcSignalSplit<T, Q>& pot = guitar ? m_splitGuitar : m_splitBass;
    qvxcTube3<T, Q>& second = guitar ? m_tubeGuitarSecond : m_tubeBassSecond;
    // The bass pot's capacitor is always in; the guitar pot's only while bright.
    const bool brightPath = !guitar || m_bBright;
    constexpr qvxcLtpVariant kStage{};
    // The feedback value lives in a local during the loop: process takes the previous sample's
    // value and leaves the new one, and the last is stored back for the next call.
    T F = pw.m_feedback[c];
    for (int32_t j = 0; j < count; ++j) {
        const T s = m_signalIO.shapeSample(x[j], c);
        const T u0 = pw.m_supply.getTap(0, c);
        const T u1 = pw.m_supply.getTap(1, c);
        const T u2 = pw.m_supply.getTap(2, c);
        T a = stack.processFilterChainSample(input.processSample(s, u2, c), c) * T(0.15f);
        // With the capacitor out the pot is a plain factor, m_mix, and its filter is not run for
        // these samples.
        a = brightPath ? pot.filterSample(a, c) : a * pot.m_mix;
        a = second.processSample(a, u2, c);
        // The pair in its plain form; the output stage on the raw supply level.
        const T o = pw.m_stage.template process<kStage>(a * m_driveFollow.at(this->m_rampStart + j), F, u1, u0, u0,
                                                        pw.m_feedbackGain, c);
        x[j] = qvxAmpOutputSample(m_signalIO, o, m_outputFollow.at(this->m_rampStart + j), c);
    }
    pw.m_feedback[c] = F;
}

template <typename T, int Q>
int32_t amp_08<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    amp_08Preset& s = this->m_state;
    board->addTubeStage(&s.tubeBassInput, "Input stage (Bass Channel)", &m_tubeBassInput, 0, 0);
    board->addTubeStage(&s.tubeGuitarInput, "Input stage (Guitar Channel)", &m_tubeGuitarInput, 0, 0);
    board->m_column++;
    board->addTonestack(&s.tonestackBass, "Tonestack (Bass Channel)", 0, -1, -1);
    board->addTonestack(&s.tonestackGuitar, "Tonestack (Guitar Channel)", 0, -1, -1);
    board->m_column++;
    board->addTubeStage(&s.tubeBassSecond, "Triode", &m_tubeBassSecond, 0, 0);
    board->addTubeStage(&s.tubeGuitarSecond, "Triode", &m_tubeGuitarSecond, 0, 0);
    board->m_column++;
    qvxBoardArrow(board);
    m_power.fillBoard(board, &s.tubeLtpPositive, &s.tubeLtpNegative, &s.tubeOutput, &s.powerSupply, &s.transformer,
                      &s.feedbackCoefficient, false);
    board->addSignalIO(&s.signalIO, &m_signalIO);
    return 1;
}

// The member templates are defined in this file and the header declares these two instantiations
// extern, so another pair of T and Q needs a line in both places.
template class amp_08<float, 0>;
template class amp_08<double, 1>;
