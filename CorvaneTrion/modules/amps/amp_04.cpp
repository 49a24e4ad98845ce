/*
 * Runs a signal through three triodes, a gain pot, a tone stack, an output stage and a
 * transformer, all fed by a supply that the output stage's current pulls down. Knob changes set
 * targets, and a block then moves towards them in a fixed order: beginRamps, deriveRamps with the
 * sample loop, endRamps. Drive and output gain are read for each sample, while the pot and the
 * tone stack are recomputed by deriveRamps. OnPrepare puts the ramps at their targets, and settle
 * plays silence through both channels to bring the supply to its idle level.
 */
#include "CorvaneTrion/modules/amps/amp_04.h"

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/circuit/qvxcTubeTypes.h"

#include <algorithm>
#include <iterator>

void amp_04_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("amp_04", amp_04, 4);
}

template <typename T, int Q>
amp_04<T, Q>::amp_04(qvxcGenericNative<T, Q>* engine) : qvxcGenericAmp<T, Q, amp_04Preset>(engine)
{
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void amp_04<T, Q>::writeDefaults()
{
    amp_04Preset& s = this->m_state;
    qvxAmpSignalIODefaults(s.signalIO, 1.0f);
    s.gain = 5.0f;
    s.outputLevel = 0.0f;
    s.powerAmpDrive = 4.0f;
    s.cleanSwitch = QVX_SWITCH_ON;
    qvxCentredTonestack(s.tonestack, 0.0f, 1);
    struct Triode {
        qvxcTubeParams* record;
        float softness;  // 0: the type's own
        float attenuationDb;
    };
    // The three triodes share type, supply factor and voltage and differ only in this table. The
    // type is loaded first, since loading it later would overwrite the fields set below.
    for (const Triode& t :
         {Triode{&s.inputStage, 0.0f, -10.0f}, Triode{&s.triode1, 1.0f, -14.0f}, Triode{&s.triode2, 1.0f, -11.0f}}) {
        qvxcTubeTypes::loadTubeType(4, t.record);
        t.record->saggedSupplyFactor = 0.85f;
        t.record->supplyVolt = 410.0f;
        // Zero marks "leave it alone", so this table cannot ask for a softness of exactly 0. The
        // input stage uses that and keeps its type's value.
        if (t.softness != 0.0f)
            t.record->clipSoftness = t.softness;
        t.record->attenuationDb = t.attenuationDb;
    }
    // Unlike the triodes, the output stage gets no supply voltage here and keeps the one its type
    // brings.
    qvxcTubeTypes::loadTubeType(8, &s.outputStage);
    s.outputStage.saggedSupplyFactor = 0.85f;
    s.outputStage.configuration = 3;
    s.outputStage.plateLoad = 4.0f;
    // The sagging tube rectifier.
    qvxcPowerSupply<float, 0>::loadTemplate(1, &s.powerSupply);
    qvxcTransformer<float, 0>::loadDefaults(3, &s.outputTransformer);
}

// The array holds three rows from the shared helper, which use toneStackChanged, plus the four
// below. Its size has to change with them, here and in the class.
template <typename T, int Q>
const std::array<qvxBinding<amp_04<T, Q>, amp_04Preset>, 3 + 4>
    amp_04<T, Q>::kBindings = amp_04::template bindings<amp_04>(
        &amp_04::toneStackChanged,
        {
            {.id = amp_04Ids::kCleanSwitch, .onOff = cleanSwitchWord, .derive = &amp_04::cleanChanged},
            {.id = amp_04Ids::kDrive, .number = amp_04::driveWord, .derive = &amp_04::driveChanged},
            {.id = qvxcGenericAmpIds::kOutputLevel, .number = amp_04::levelWord, .derive = &amp_04::levelChanged},
            {.id = amp_04Ids::kGain1, .number = gainWord, .derive = &amp_04::gainChanged},
        });

template <typename T, int Q>
bool amp_04<T, Q>::setParameter(int32_t id, float value, int32_t intValue, bool boolValue)
{
    return qvxSetBound(*this, this->m_state, kBindings, qvxAmpBaseId(id), value, intValue, boolValue);
}

template <typename T, int Q>
bool amp_04<T, Q>::getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue)
{
    return qvxGetBound(this->m_state, kBindings, qvxAmpBaseId(id), value, intValue, boolValue);
}

// The channel and the gain knob are in the level's law; the drive sends the
// level again too, as it always has.
template <typename T, int Q>
void amp_04<T, Q>::cleanChanged(int32_t)
{
    // The flag is updated before the level is sent again, because levelChanged reads it. In the
    // other order the output gain would be worked out for the channel just left.
    m_clean = this->m_state.cleanSwitch == QVX_SWITCH_ON;
    this->resendLevel();
}

template <typename T, int Q>
void amp_04<T, Q>::driveChanged(int32_t)
{
    m_powerDrive = this->travel(this->m_state.powerAmpDrive);
    this->resendLevel();
}

// The clean channel's attenuation is made up here, 12 dB more than the drive
// channel's.
template <typename T, int Q>
void amp_04<T, Q>::levelChanged(int32_t)
{
    const amp_04Preset& s = this->m_state;
    // The second argument is attenuation in dB. With a gain knob reading of 5 it is 22.5 on the
    // clean channel and 34.5 on the drive channel, and each further step of the knob takes off
    // another 0.5 dB.
    m_outputGain = this->outputGain(s.outputLevel, (m_clean ? 20.0f : 32.0f) + 0.5f * this->knob(s.gain));
}

// The pot is put at the target at once. If the ramp is still on its way, deriveRamps moves the pot
// back to the ramp's position while the block runs.
template <typename T, int Q>
void amp_04<T, Q>::gainChanged(int32_t)
{
    m_gainRamp.setTarget(this->travel(this->m_state.gain));
    m_gainPot.setPosition(m_gainRamp.target());
    this->resendLevel();
}

template <typename T, int Q>
void amp_04<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "amp_04", "OnPrepare"));
    amp_04Preset& s = this->m_state;
    const T fs = this->rate();
    m_io.setup(fs, &s.signalIO);
    // The pot has to be set up before kGain1 is sent below, since gainChanged moves it.
    m_gainPot.setup(fs, T(1000000), T(1e-10f), this->travel(s.gain), T(-1), true, 0);
    // These calls run the derive steps on the stored values, which fills m_clean, the ramp targets
    // and the output gain from the current record.
    this->setParameterBool(amp_04Ids::kCleanSwitch, s.cleanSwitch == QVX_SWITCH_ON);
    this->setParameterFloat(amp_04Ids::kGain1, this->used(s.gain));
    this->setParameterFloat(qvxcGenericAmpIds::kOutputAdjust, this->used(s.outputLevel));
    this->setParameterFloat(amp_04Ids::kDrive, this->used(s.powerAmpDrive));
    m_tonestack.setup(fs, &s.tonestack);
    m_inputStage.prepare(fs, &s.inputStage);
    m_triode1.prepare(fs, &s.triode1);
    m_triode2.prepare(fs, &s.triode2);
    m_outputStage.prepare(fs, &s.outputStage);
    m_supply.prepare(fs, &s.powerSupply);
    // The transformer comes after the supply because it takes the supply's influence as an
    // argument. The flag is true for configuration 3, the value writeDefaults stores.
    m_transformer.prepare(fs, &s.outputTransformer, s.outputStage.configuration == 3, m_supply.getInfluence());
    m_driveHighPass.setSampleRate(fs);
    m_driveHighPass.setType(5);
    m_driveHighPass.setQ(T(0.5f));
    m_driveHighPass.setFrequency(T(321));

    // Placed after the parameters and the tone stack are set, so the ramps start at the current
    // targets. Otherwise the first block would glide in from values of an earlier setup.
    m_gainRamp.jumpTo(m_gainRamp.target());
    m_driveRamp.jumpTo(m_powerDrive);
    m_outputRamp.jumpTo(m_outputGain);
    m_toneRamps.jump(m_tonestack);

    // The single-ended output stage draws its idle current from the supply,
    // which sags it to about 0.84 of full at rest, and its idle output is a
    // step into the transformer. Both channels run on silence until that has
    // settled, so the first note starts from rest instead of a swing of the
    // amp's own (a few hertz, for half a second). The run starts from rest
    // too: a resume or reload prepares afresh, whatever played before.
    OnRest();
}

// Cuts the settling time into blocks of at most 256 samples, so 600 samples run as 256, 256 and
// 88. Both channels take each block in turn and therefore settle for the same length of time.
template <typename T, int Q>
void amp_04<T, Q>::settle()
{
    T silence[256];
    for (int32_t left = int32_t(T(this->getSampleRate()) * T(kSettleSeconds)); left > 0; left -= 256)
        for (int c = 0; c < 2; ++c) {
            // processChannel writes its output over its input, so the buffer is cleared before
            // every call. Otherwise the next call would be fed the amp's own output instead of
            // silence.
            std::fill(std::begin(silence), std::end(silence), T(0));
            processChannel(silence, std::min(left, int32_t(256)), c);
        }
}

// Returns true when the gain or the tone controls move in this block. Drive and output do not
// count, because the sample loop reads their ramps directly and nothing has to be recomputed for
// them.
template <typename T, int Q>
bool amp_04<T, Q>::beginRamps(int32_t count)
{
    m_driveRamp.follow(m_powerDrive, count);
    m_outputRamp.follow(m_outputGain, count);
    // Kept in a local so that it runs in every block. Written to the right of the || below, it
    // would be skipped whenever the gain ramp is moving.
    const bool tone = m_toneRamps.begin(m_tonestack, count);
    return m_gainRamp.beginBlock(count) || tone;
}

// Sets the pot and the tone stack to the ramp values at position last, and they hold those
// settings for the samples processed until the next call.
template <typename T, int Q>
void amp_04<T, Q>::deriveRamps(int32_t last)
{
    // With the gain at rest the pot already stands at its target, so there is nothing to
    // recompute.
    if (m_gainRamp.moving())
        m_gainPot.setPosition(m_gainRamp.at(last));
    m_toneRamps.derive(m_tonestack, last);
}

// The ramps are shared by both channels, so they may be closed only after both have processed the
// block.
template <typename T, int Q>
void amp_04<T, Q>::endRamps()
{
    m_gainRamp.endBlock();
    m_driveRamp.endBlock();
    m_outputRamp.endBlock();
    m_toneRamps.end();
}

template <typename T, int Q>
void amp_04<T, Q>::processChannel(T* x, int32_t count, int c)
{
    qvxRunSampleLoop([&] { channelLoop(x, count, c); });
}

template <typename T, int Q>
void amp_04<T, Q>::channelLoop(T* x, int32_t count, int c)
{
    // One start position serves the whole call, and both channels use it to read the same stretch
    // of the ramps.
    const int32_t at = this->m_rampStart;
    for (int32_t j = 0; j < count; ++j) {
        const T in = m_io.shapeSample(x[j], c);
        // All three taps are read before drawCurrent, so every stage in this sample sees the
        // supply as the previous sample left it.
        const T level = m_supply.getTap(0, c);
        const T s1 = m_supply.getTap(1, c);
        const T s2 = m_supply.getTap(2, c);
        T y = m_inputStage.processSample(in, s2, c);
        // One pot serves both channels. Clean passes through its filter and is then cut to an
        // eighth, about 18 dB, while drive takes only the pot's mix as a plain gain ahead of the
        // high pass, so the pot's filter state stands still there.
        if (m_clean)
            y = m_gainPot.filterSample(y, c) * T(0.125f);
        else
            y = m_driveHighPass.runFirstOrderCarried(y * m_gainPot.m_mix, c);
        y = m_triode1.processSample(y, s2, c);
        y = m_triode2.processSample(y, s1, c);
        y = m_tonestack.processFilterChainSample(y, c) * m_driveRamp.at(at + j);
        // The stage gets the signal and its inverse. The factor 0.25 applies before both the
        // current draw and the transformer, so changing it alters the sag as well as the loudness.
        const T o = m_outputStage.processPushPull(y, -y, level, c) * T(0.25f);
        m_supply.drawCurrent(o, c);
        T preFilter;
        // The output ramp and the factor 8 come after the current draw and the transformer, so the
        // level knob changes loudness without changing the sag.
        const T t = m_transformer.processSample(o, c, level, &preFilter) * m_outputRamp.at(at + j) * T(8);
        x[j] = m_io.shapeOutputSample(t, c);
    }
}

// Adds the boxes in the order the signal passes the stages, with the supply following the output
// stage it feeds. The board gets addresses inside m_state and thus the live record.
template <typename T, int Q>
int32_t amp_04<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    amp_04Preset& s = this->m_state;
    board->addTubeStage(&s.inputStage, "Input stage", &m_inputStage, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.triode1, "Triode", &m_triode1, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.triode2, "Triode", &m_triode2, 0, 0);
    board->m_column++;
    qvxBoardArrow(board);
    qvxBoardToneToPower(board, &s.tonestack);
    board->addTubeStage(&s.outputStage, "Output stage", &m_outputStage, 0, 0);
    board->m_column++;
    board->addPowerSupply(&s.powerSupply, &m_supply);
    board->addOutputTransformer(&s.outputTransformer);
    board->addSignalIO(&s.signalIO, &m_io);
    return 1;
}

// Single precision goes with Q 0 and double with Q 1; any other pair needs its own instantiation
// here to link.
template class amp_04<float, 0>;
template class amp_04<double, 1>;
