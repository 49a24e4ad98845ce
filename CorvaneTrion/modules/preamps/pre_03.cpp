/*
 * Runs two preamp channels in parallel from one shelved input and sums them into a shared triode
 * and tone stack. Parameter ids go through kBindings, whose rows store a value in the record and
 * name the handler that turns it into gains, pot positions or tremolo settings. OnPrepare builds
 * the stages for the current rate and lands the ramps on the stored values. For a block,
 * beginRamps opens the ramps, deriveRamps moves pots, tremolo depth and tone stack along them,
 * channelLoop makes the sound, and endRamps closes them.
 */
#include "CorvaneTrion/modules/preamps/pre_03.h"

#include <algorithm>

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

template <typename T, int Q>
pre_03<T, Q>::pre_03(qvxcGenericNative<T, Q>* engine) : qvxcGenericPreamp<T, Q, pre_03Preset>(engine)
{
    // Called here rather than left to the base constructor, because virtual calls reach this
    // class's overrides, such as writeDefaults, only once the base is built.
    this->OnSetPreset(nullptr, 0);
}

// The rate is the design's only variable input, so a new rate is what makes it stale. The shelf
// has no field in the record, so its constants live here alone.
template <typename T, int Q>
void pre_03<T, Q>::designChannel1Shelf()
{
    m_channel1Shelf.setupLS(this->rate(), T(1540), T(-6), T(0.5f));
}

template <typename T, int Q>
void pre_03<T, Q>::writeDefaults()
{
    pre_03Preset& s = this->m_state;
    s.channel1Gain = 5.0f;
    s.channel2Gain = 5.0f;
    s.outputLevel = 0.0f;
    s.tonestack.bass = 5.0f;
    s.tonestack.mid = 5.0f;
    s.tonestack.treble = 5.0f;
    s.tonestack.control4 = 0.0f;
    s.tonestack.modelId = 4;

    // Channel I's stage is channel II's with its own plate load, attenuation
    // and character.
    qvxcTubeParams& c2 = s.channel2Stage;
    // Loaded before the assignments below, which then stand over whatever the tube type puts in
    // the same fields.
    qvxcTubeTypes::loadTubeType(1, &c2);
    c2.character = 5;
    c2.saggedSupplyFactor = 0.75f;
    c2.supplyVolt = 360.0f;
    c2.cathodeResistor = 1.6f;
    c2.cathodeCapacitor = 10.0f;
    c2.plateLoad = 150.0f;
    c2.attenuationDb = 0.0f;
    s.channel1Stage = c2;
    s.channel1Stage.plateLoad = 100.0f;
    s.channel1Stage.attenuationDb = -2.0f;
    c2.character = 2;
    designChannel1Shelf();

    qvxcTubeParams& t = s.triodeStage;
    qvxcTubeTypes::loadTubeType(1, &t);
    t.character = 5;
    t.saggedSupplyFactor = 0.75f;
    t.supplyVolt = 380.0f;
    t.clipLimit = 1.0f;
    t.clipSoftness = 0.75f;
    t.cathodeResistor = 1.0f;
    t.cathodeCapacitor = 0.0f;
    t.gridResistor = 170.0f;
    t.attenuationDb = 0.0f;
    t.cathodeUnbypassed = QVX_SWITCH_ON;

    s.tremolo.depth = 0.0f;
    s.tremolo.rateHz = 6.0f;
    s.tremolo.tubeSwitch = QVX_SWITCH_ON;  // stored for the record; this module runs the plain form
}

// Five rows are written out here and toneAndOwnRows supplies the other three of the eight, tied to
// toneStackChanged. A new row needs the array size raised both here and in the class.
template <typename T, int Q>
const std::array<qvxBinding<pre_03<T, Q>, pre_03Preset>, 8>
    pre_03<T, Q>::kBindings = pre_03::template toneAndOwnRows<&pre_03Preset::tonestack>(
        &pre_03::toneStackChanged,
        {
            {.id = pre_03Ids::kOutputLevel, .number = pre_03::levelWord, .derive = &pre_03::levelChanged},
            {.id = pre_03Ids::kGain1, .number = pre_03::volume1Word, .derive = &pre_03::volume1Changed},
            {.id = pre_03Ids::kGain2, .number = pre_03::volume2Word, .derive = &pre_03::volume2Changed},
            {.id = pre_03Ids::kTremoloDepth, .number = pre_03::depthWord, .derive = &pre_03::depthChanged},
            {.id = pre_03Ids::kTremoloSpeed, .number = pre_03::speedWord, .derive = &pre_03::speedChanged},
        });

template <typename T, int Q>
bool pre_03<T, Q>::setParameter(int32_t id, float value, int32_t intValue, bool boolValue)
{
    return qvxSetBound(*this, this->m_state, kBindings, qvxPreampBaseId(id), value, intValue, boolValue);
}

template <typename T, int Q>
bool pre_03<T, Q>::getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue)
{
    return qvxGetBound(this->m_state, kBindings, qvxPreampBaseId(id), value, intValue, boolValue);
}

// Only sets the goal; beginRamps makes the output ramp follow it. With both volumes read as 5 the
// offset is 32 + 2.5 = 34.5, so a stored level of 0 dB plays at -34.5 dB.
template <typename T, int Q>
void pre_03<T, Q>::levelChanged(int32_t)
{
    const pre_03Preset& s = this->m_state;
    const float louder = std::max(this->lawKnob(s.channel1Gain), this->lawKnob(s.channel2Gain));
    m_outputGain = this->levelGain(s.outputLevel, 32.0f + 0.5f * louder);
}

// The output level's law counts the louder channel: a new volume re-sends
// the level.
template <typename T, int Q>
void pre_03<T, Q>::volume1Changed(int32_t)
{
    // Knob 0..10 becomes pot travel 0..1, so 5 gives 0.5. The pot is set to the target at once,
    // and deriveRamps puts it back on the ramp's path while the ramp moves.
    m_volume1Ramp.setTarget(T(this->used(this->m_state.channel1Gain)) * T(0.1f));
    m_volume1.setPosition(m_volume1Ramp.target());
    qvxResendLevel(*this, pre_03Ids::kPreampOutputLevel, this->m_state.outputLevel);
}

template <typename T, int Q>
void pre_03<T, Q>::volume2Changed(int32_t)
{
    m_volume2Ramp.setTarget(T(this->used(this->m_state.channel2Gain)) * T(0.1f));
    m_volume2.setPosition(m_volume2Ramp.target());
    qvxResendLevel(*this, pre_03Ids::kPreampOutputLevel, this->m_state.outputLevel);
}

// The depth the tremolo's own prepare gives, so what plays is what a saved
// program reloads.
template <typename T, int Q>
void pre_03<T, Q>::depthChanged(int32_t)
{
    m_depthRamp.setTarget(T(this->used(this->m_state.tremolo.depth)) * T(0.1f));
    m_tremolo.setDepth(m_depthRamp.target());
}

template <typename T, int Q>
void pre_03<T, Q>::speedChanged(int32_t)
{
    // The speed has no ramp: a new rate goes straight to the tremolo, unlike the depth.
    m_tremolo.setRate(T(this->used(this->m_state.tremolo.rateHz)));
}

template <typename T, int Q>
void pre_03<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "pre_03", "OnPrepare"));
    pre_03Preset& s = this->m_state;
    // Sent again first so that m_outputGain is up to date when the output ramp jumps to it at the
    // end.
    this->setParameterFloat(pre_03Ids::kPreampOutputLevel, this->used(s.outputLevel));
    m_tonestack.setup(this->rate(), &s.tonestack);
    m_channel2Stage.prepare(this->rate(), &s.channel2Stage);
    m_channel1Stage.prepare(this->rate(), &s.channel1Stage);
    m_triode.prepare(this->rate(), &s.triodeStage);
    m_tremolo.prepare(this->rate(), &s.tremolo);
    m_volume1.setup(this->rate(), T(1000000), T(1e-10f), T(this->used(s.channel1Gain)) * T(0.1f), T(-1), true, 0);
    m_volume2.setup(this->rate(), T(1000000), T(1e-10f), T(this->used(s.channel2Gain)) * T(0.1f), T(-1), true, 0);
    m_inputShelf.setupHS(this->rate(), T(500), T(6), T(0.5f));
    // Designed for the current rate here too, not only with the defaults: a
    // shelf kept from an earlier rate would sit at the wrong corner.
    designChannel1Shelf();
    // The ramps jump instead of gliding, so the first block starts from the positions the setups
    // above were given. A new use of these knobs above must be matched here, or that block would
    // glide from a stale value.
    m_volume1Ramp.jumpTo(T(this->used(s.channel1Gain)) * T(0.1f));
    m_volume2Ramp.jumpTo(T(this->used(s.channel2Gain)) * T(0.1f));
    m_depthRamp.jumpTo(T(this->used(s.tremolo.depth)) * T(0.1f));  // the depth the tremolo's prepare set
    m_outputRamp.jumpTo(m_outputGain);
    m_toneRamps.jump(m_tonestack);
}

// Tells the caller whether a pot, the depth or the tone stack has to be derived again. The output
// ramp is left out of the answer because channelLoop reads it sample by sample.
template <typename T, int Q>
bool pre_03<T, Q>::beginRamps(int32_t count)
{
    m_outputRamp.follow(m_outputGain, count);
    const bool tone = m_toneRamps.begin(m_tonestack, count);
    // Every ramp begins, whichever of them moves.
    const bool volume1 = m_volume1Ramp.beginBlock(count);
    const bool volume2 = m_volume2Ramp.beginBlock(count);
    const bool depth = m_depthRamp.beginBlock(count);
    // The results are gathered in variables first: with the calls inside this expression, || would
    // stop at the first true one and leave the later ramps without a begun block.
    return depth || volume1 || volume2 || tone;
}

template <typename T, int Q>
void pre_03<T, Q>::deriveRamps(int32_t last)
{
    // A ramp at rest is skipped, and its part keeps the position it was last given.
    if (m_volume1Ramp.moving())
        m_volume1.setPosition(m_volume1Ramp.at(last));
    if (m_volume2Ramp.moving())
        m_volume2.setPosition(m_volume2Ramp.at(last));
    if (m_depthRamp.moving())
        m_tremolo.setDepth(m_depthRamp.at(last));
    m_toneRamps.derive(m_tonestack, last);
}

// Closes each ramp that beginRamps opened, the output ramp included although it never counts as
// moving there.
template <typename T, int Q>
void pre_03<T, Q>::endRamps()
{
    m_volume1Ramp.endBlock();
    m_volume2Ramp.endBlock();
    m_depthRamp.endBlock();
    m_outputRamp.endBlock();
    m_toneRamps.end();
}

template <typename T, int Q>
void pre_03<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // An empty block returns before the sync, so it leaves the tremolo as it was.
    if (count <= 0)
        return;
    // Both channels of a stereo block modulate in step.
    m_tremolo.syncChannels(std::clamp(channelCount, int32_t(0), int32_t(2)));
    qvxcGenericPreamp<T, Q, pre_03Preset>::process(buffers, count, channelCount);
}

template <typename T, int Q>
void pre_03<T, Q>::processChannel(T* x, int32_t count, int c)
{
    qvxRunSampleLoop([&] { channelLoop(x, count, c); });
}

template <typename T, int Q>
void pre_03<T, Q>::channelLoop(T* x, int32_t count, int c)
{
    for (int32_t j = 0; j < count; ++j) {
        const T in = m_inputShelf.runSecondOrderCarried(x[j], c);
        // Channel II in circuit order: triode, volume, then tremolo, so the volume sets the level
        // the tremolo receives.
        T two = m_volume2.filterSample(m_channel2Stage.processSample(in, T(1), c), c);
        // The scaling cancels out: a sample of 0.8 enters the tremolo as 0.1 and, if passed
        // unchanged, comes back as 0.8.
        two = T(8) * m_tremolo.processPlain(two * T(0.125f), c);
        // Reads from the inside out: triode, low shelf, volume. It starts from the same shelved
        // input as channel II, not from that channel's output.
        const T one = m_volume1.filterSample(
            m_channel1Shelf.runFirstOrderCarried(m_channel1Stage.processSample(in, T(1), c), c), c);
        // The channels are added before the triode, so its curve bends their sum and each channel
        // affects how the other distorts.
        const T t = m_tonestack.processFilterChainSample(m_triode.processSample(two + one, T(1), c), c);
        // The ramp is indexed from the block's start, not the piece's: with m_rampStart at 32, the
        // first sample here takes the ramp's value 32.
        x[j] = (t * T(0.15f)) * m_outputRamp.at(this->m_rampStart + j);
    }
}

template <typename T, int Q>
int32_t pre_03<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    pre_03Preset& s = this->m_state;
    // Both input stages share a column, as they run side by side; the column moves on only where
    // the signal does. The board receives addresses inside this module, both of the record and of
    // the live stages.
    board->addTubeStage(&s.channel1Stage, "Input stage (Channel I)", &m_channel1Stage, 0, 0);
    board->addTubeStage(&s.channel2Stage, "Input stage (Channel II)", &m_channel2Stage, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.triodeStage, "Triode", &m_triode, 0, 0);
    board->m_column++;
    board->addImage("tweak_arrow_right.png", nullptr, -1, -1);
    board->m_column++;
    board->addTonestack(&s.tonestack, "Tonestack", 0, -1, -1);
    board->m_column++;
    return 1;
}

// These match the header's extern declarations. Another sample type or Q needs a line in both
// places, since the member bodies are visible only here.
template class pre_03<float, 0>;
template class pre_03<double, 1>;

void pre_03_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("pre_03", pre_03, 0);
}
