/*
 * Sends a channel's samples in place through a filter, three triode stages, a tone stack and a
 * closing filter, with the gain pot sitting between the first two triodes. Parameter ids reach the
 * preset record through kBindings, whose derive methods turn the stored knobs into a pot target
 * and an output gain. The ramps carry those targets into the sample loop, so a knob turn is spread
 * over samples and does not jump. OnPrepare must run before processing, as it hands the parts
 * their sample rate and settings.
 */
#include "CorvaneTrion/modules/preamps/pre_01.h"

#include "CorvaneTrion/modules/parts/genfilterRecord.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

template <typename T, int Q>
pre_01<T, Q>::pre_01(qvxcGenericNative<T, Q>* engine) : qvxcGenericPreamp<T, Q, pre_01Preset>(engine)
{
    // Called here and not in the base's constructor: a virtual call made there would not reach
    // this class's overrides, writeDefaults among them.
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void pre_01<T, Q>::writeDefaults()
{
    pre_01Preset& s = this->m_state;
    s.gain = 3.0f;
    s.outputLevel = 0.0f;
    // The two filter records differ only in the sign of the 6: +6 ahead of the triodes, -6 behind
    // the tone stack.
    writeGenfilterRecord(s.preShapeSettings, 1445.0f, 6.0f, 0.7f, 0.0f, 1);
    writeGenfilterRecord(s.postSettings, 1445.0f, -6.0f, 0.7f, 0.0f, 1);
    s.tonestackParams.bass = 5.0f;
    s.tonestackParams.mid = 5.0f;
    s.tonestackParams.treble = 5.0f;
    s.tonestackParams.modelId = 0;
    qvxcTubeParams& t1 = s.triode1Params;
    // The tube type is loaded before the single words are set, so that the values below replace
    // the loaded ones and not the reverse.
    qvxcTubeTypes::loadTubeType(1, &t1);
    t1.supplyVolt = 175.0f;
    t1.clipLimit = 1.0f;
    t1.clipSoftness = 1.0f;
    t1.cathodeResistor = 4.0f;
    t1.cathodeCapacitor = 25.0f;
    t1.plateLoad = 47.0f;
    t1.attenuationDb = -9.0f;
    qvxcTubeParams& t2 = s.triode2Params;
    qvxcTubeTypes::loadTubeType(1, &t2);
    t2.supplyVolt = 375.0f;
    t2.clipLimit = 5.0f;
    t2.clipSoftness = 1.0f;
    t2.cathodeCapacitor = 10.0f;
    t2.plateLoad = 67.0f;
    t2.gridResistor = 2.0f;
    t2.attenuationDb = -8.0f;
    qvxcTubeParams& t3 = s.triode3Params;
    qvxcTubeTypes::loadTubeType(1, &t3);
    t3.supplyVolt = 375.0f;
    t3.clipLimit = 1.0f;
    t3.clipSoftness = 1.0f;
    t3.plateLoad = 68.0f;
    t3.gridResistor = 2.0f;
    t3.cathodeUnbypassed = QVX_SWITCH_ON;
}

// The 5 counts the tone stack's three rows and the two listed here. It also stands in the class's
// declaration, so a new row changes both.
template <typename T, int Q>
const std::array<qvxBinding<pre_01<T, Q>, pre_01Preset>, 5>
    pre_01<T, Q>::kBindings = pre_01::template toneAndOwnRows<&pre_01Preset::tonestackParams>(
        &pre_01::toneStackChanged,
        {
            {.id = pre_01Ids::kGain, .number = pre_01::gainWord, .derive = &pre_01::gainChanged},
            {.id = pre_01Ids::kOutputLevel, .number = pre_01::levelWord, .derive = &pre_01::levelChanged},
        });

template <typename T, int Q>
bool pre_01<T, Q>::setParameter(int32_t id, float value, int32_t intValue, bool boolValue)
{
    // The id is reduced to its base first, which lets kPreampOutputLevel find the row listed under
    // kOutputLevel.
    return qvxSetBound(*this, this->m_state, kBindings, qvxPreampBaseId(id), value, intValue, boolValue);
}

template <typename T, int Q>
bool pre_01<T, Q>::getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue)
{
    return qvxGetBound(this->m_state, kBindings, qvxPreampBaseId(id), value, intValue, boolValue);
}

// The output level's law counts the gain: a new gain re-sends the level.
template <typename T, int Q>
void pre_01<T, Q>::gainChanged(int32_t)
{
    // The knob's 0..10 becomes a pot position of 0..1, so the default 3 gives 0.3.
    m_ramps.setPot(T(this->used(this->m_state.gain)) * T(0.1f));
    qvxResendLevel(*this, pre_01Ids::kPreampOutputLevel, this->m_state.outputLevel);
}

template <typename T, int Q>
void pre_01<T, Q>::levelChanged(int32_t)
{
    const pre_01Preset& s = this->m_state;
    // At the defaults, level 0 and gain 3, this is 0 - 32 - 3 = -35 dB, a factor of about 0.018.
    m_outputGain = this->levelGain(s.outputLevel, 32.0f + this->lawKnob(s.gain));
}

template <typename T, int Q>
void pre_01<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "pre_01", "OnPrepare"));
    pre_01Preset& s = this->m_state;
    const T fs = this->rate();
    m_gainPot.setup(fs, T(1000000), T(1e-10f), T(this->used(s.gain)) * T(0.1f), T(-1), true, 0);
    // Gain and level are sent through the same path as a knob turn, so the pot target and
    // m_outputGain are derived from the record before the jump below reads them.
    this->setParameterFloat(pre_01Ids::kGain, this->used(s.gain));
    this->setParameterFloat(pre_01Ids::kPreampOutputLevel, this->used(s.outputLevel));
    m_tonestack.setup(fs, &s.tonestackParams);
    m_triode1.prepare(this->rate(), &s.triode1Params);
    m_triode2.prepare(this->rate(), &s.triode2Params);
    m_triode3.prepare(this->rate(), &s.triode3Params);
    m_preShape.setSampleRate(fs);
    m_preShape.applySettings(&s.preShapeSettings);
    m_post.setSampleRate(fs);
    m_post.applySettings(&s.postSettings);
    // Comes last, once all targets stand: the first block then starts on them and does not glide
    // up from old or zero values.
    m_ramps.jump(m_ramps.potTarget());
}

template <typename T, int Q>
void pre_01<T, Q>::processChannel(T* x, int32_t count, int c)
{
    qvxRunSampleLoop([&] { channelLoop(x, count, c); });
}

template <typename T, int Q>
void pre_01<T, Q>::channelLoop(T* x, int32_t count, int c)
{
    for (int32_t j = 0; j < count; ++j) {
        // The fixed 0.25, about -12 dB, sets how hard the first triode is driven.
        T v = m_preShape.runSecondOrderCarried(x[j] * T(0.25f), c);
        v = m_triode1.processSample(v, T(1), c);
        // Behind the first triode, so the gain knob changes the drive of the second and third but
        // not of the first.
        v = m_gainPot.filterSample(v, c);
        v = m_triode2.processSample(v, T(1), c);
        v = m_triode3.processSample(v, T(1), c);
        v = m_tonestack.processFilterChainSample(v, c);
        // The ramp is indexed from its own start, not from this call's first sample: with
        // m_rampStart at 32, j = 5 reads step 37.
        x[j] = m_post.runSecondOrderCarried(v, c) * m_ramps.outputAt(this->m_rampStart + j);
    }
}

template <typename T, int Q>
int32_t pre_01<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    pre_01Preset& s = this->m_state;
    // 22 locks band gain, Q and type: the pre-shape filter offers only its
    // frequency and level.
    board->addGenfilter(&s.preShapeSettings, &m_preShape, 1, "Pre-shape filter", 22);
    // Entries added without a step of m_column share a column. The steps here lay the page out in
    // channelLoop's order.
    board->m_column++;
    board->addImage("tweak_arrow_right.png", nullptr, -1, -1);
    board->m_column++;
    board->addTubeStage(&s.triode1Params, "Triode", &m_triode1, 0, 0);
    board->m_column++;
    board->addImage("tweak_arrow_right.png", nullptr, -1, -1);
    board->m_column++;
    board->addImage("tweak_gain.png", nullptr, -1, -1);  // the gain pot, no page of its own
    board->m_column++;
    board->addImage("tweak_arrow_right.png", nullptr, -1, -1);
    board->m_column++;
    board->addTubeStage(&s.triode2Params, "Triode", &m_triode2, 0, 0);
    board->m_column++;
    board->addTubeStage(&s.triode3Params, "Triode", &m_triode3, 0, 0);
    board->m_column++;
    board->addImage("tweak_arrow_right.png", nullptr, -1, -1);
    board->m_column++;
    board->addTonestack(&s.tonestackParams, "Tonestack", 0, -1, -1);
    board->m_column++;
    board->addGenfilter(&s.postSettings, &m_post, 1, "Post filter", 0);
    board->m_column++;
    board->addImage("tweak_arrow_right.png", nullptr, -1, -1);
    board->m_column++;
    return 1;
}

// The header declares these two as extern templates and the method bodies are in this .cpp, so
// another T and Q pair needs a line in both places.
template class pre_01<float, 0>;
template class pre_01<double, 1>;

void pre_01_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("pre_01", pre_01, 0);
}
