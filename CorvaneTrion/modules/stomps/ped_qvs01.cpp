/*
 * Turns the stored settings into gains and filter tunings, then runs each sample in place through
 * three tube stages, a transformer and the tone stack. A parameter goes through the binding table,
 * whose row names the word in m_state and the derive step that recomputes what depends on it.
 * OnSetPreset only fills m_state and derives nothing. OnPrepare sets the parts up at the current
 * sample rate and then sends stored knobs down the same parameter path. Audio passes from process
 * to processLoop, which hands run one piece of a channel at a time.
 */
#include "CorvaneTrion/modules/stomps/ped_qvs01.h"

#include <algorithm>
#include <cstring>

#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "CorvaneTrion/modules/parts/stompFilterHistory.h"
#include "CorvaneTrion/modules/parts/stompFilterRecord.h"
#include "CorvaneTrion/modules/parts/stompLevel.h"
#include "CorvaneTrion/modules/stomps/stompRampedBlock.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/circuit/qvxcTubeTypes.h"

namespace {

// The knobs' ranges. A damaged record's gain of 1.3e10 drove the first tube
// stage a billion times harder than the knob's 10, and tuned the low passes
// to negative frequencies.
constexpr float kMaxGain = 10.0f;
// Used on both sides of zero: levelChanged lets -32 .. 32 dB through, which its 20 dB offset turns
// into -52 .. 12 dB.
constexpr float kMaxLevelDb = 32.0f;

// The spare bytes stay as they are, so defaults written over an earlier record leave its old
// contents there.
void setReserved(ped_qvs01Reserved& r, float a, float b, int32_t c)
{
    r.a = a;
    r.b = b;
    r.c = c;
}

// A tube block as the type loads it, with the pedal's supply, softness and
// attenuation over it.
void setTube(qvxcTubeParams& t, int type, float attenuationDb)
{
    qvxcTubeTypes::loadTubeType(type, &t);
    t.supplyVolt = 50.0f;
    t.clipSoftness = 1.0f;
    t.attenuationDb = attenuationDb;
}

}  // namespace

template <typename T, int Q>
ped_qvs01<T, Q>::ped_qvs01(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleCore<T, Q>(engine),
      m_postFilter(1, T(44100)),
      m_inputLowPass(1, T(44100)),
      m_interstageLowPass(1, T(44100)),
      m_outputLowPass(1, T(44100)),
      m_coolPeak(1, T(44100)),
      m_coolShelf850(1, T(44100)),
      m_coolShelf2500(1, T(44100))
{
    // The replay applies moves of these knobs between sub-blocks, so their filters change where
    // run starts a new piece and not within one.
    m_knobReplay.setKnobs({ped_qvs01Ids::kGain, ped_qvs01Ids::kBass, ped_qvs01Ids::kMid, ped_qvs01Ids::kTreble});
    // Inside the constructor this virtual call resolves to this class's own version. m_state
    // starts zeroed, so bytes the defaults skip are zero here.
    OnSetPreset(nullptr, 0);
}

// Null writes the fields of the defaults; every other byte keeps its value.
template <typename T, int Q>
int32_t ped_qvs01<T, Q>::OnSetPreset(const uint8_t* data, int32_t length)
{
    ped_qvs01Preset& s = m_state;
    if (data) {
        // A negative length copies nothing and a long one is cut at the record's 1144 bytes. A
        // short record replaces only its leading bytes: 40 of them cover reservedFilter0 and gain,
        // and the later fields keep their values.
        const size_t n = size_t(std::clamp(length, int32_t(0), int32_t(sizeof(ped_qvs01Preset))));
        std::memcpy(static_cast<void*>(&s), data, n);
        return 1;
    }
    stompSetFilterRecord(s.reservedFilter0, 723.0f, 0.0f, 0.5f, 5);
    s.gain = 3.0f;
    stompSetFilterRecord(s.reservedFilter1, 2323.0f, 0.0f, 0.25f, 1);
    stompSetFilterRecord(s.reservedFilter2, 5.0f, 0.0f, 0.5f, 5);
    stompSetFilterRecord(s.postFilter, 2340.0f, 4.0f, 0.25f, 1);
    s.tonestack.bass = 5.0f;
    s.tonestack.mid = 5.0f;
    s.tonestack.treble = 5.0f;
    s.tonestack.control4 = 0.0f;
    s.tonestack.modelId = 3;
    s.out = 0.0f;
    setReserved(s.reservedA, 1.5f, 0.5f, 2);
    setReserved(s.reservedB, 4.5f, 0.5f, 0);
    s.muffler = 2.0f;
    s.cool = 0.5f;
    setTube(s.inputStage, 2, -6.0f);
    setTube(s.firstDistortion, 2, -3.0f);
    setTube(s.secondDistortion, 1, -7.0f);
    setReserved(s.reservedC, 0.0f, 0.5f, 1);
    s.mix = 100.0f;
    return 1;
}

template <typename T, int Q>
uint8_t* ped_qvs01<T, Q>::OnGetPreset()
{
    // The caller owns the array and has to free it with delete[]. Its size is what getStateSize
    // reports.
    uint8_t* copy = new uint8_t[sizeof(ped_qvs01Preset)];
    std::memcpy(copy, static_cast<const void*>(&m_state), sizeof(ped_qvs01Preset));
    return copy;
}

template <typename T, int Q>
const auto& ped_qvs01<T, Q>::bindingTable()
{
    // The three tone rows share one accessor and one derive step; part is the knob number both
    // receive to tell them apart.
    static constexpr qvxBinding<ped_qvs01<T, Q>, ped_qvs01Preset> rows[] = {
        {.id = ped_qvs01Ids::kGain, .number = gainWord, .derive = &ped_qvs01::gainChanged},
        {.id = ped_qvs01Ids::kLevel, .number = levelWord, .derive = &ped_qvs01::levelChanged},
        {.id = ped_qvs01Ids::kBass, .part = qvxBassKnob, .number = toneKnobWord, .derive = &ped_qvs01::toneStackChanged},
        {.id = ped_qvs01Ids::kMid, .part = qvxMidKnob, .number = toneKnobWord, .derive = &ped_qvs01::toneStackChanged},
        {.id = ped_qvs01Ids::kTreble,
         .part = qvxTrebleKnob,
         .number = toneKnobWord,
         .derive = &ped_qvs01::toneStackChanged},
        {.id = ped_qvs01Ids::kMix, .number = mixWord, .derive = &ped_qvs01::mixChanged},
        {.id = ped_qvs01Ids::kMuffler, .number = mufflerWord, .derive = &ped_qvs01::mufflerChanged},
        {.id = ped_qvs01Ids::kCool, .number = coolWord, .derive = &ped_qvs01::coolChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool ped_qvs01<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    // The module goes in beside the record because the row's derive step runs on it, and that step
    // reads the new value from m_state.
    return qvxSetBound(*this, m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool ped_qvs01<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void ped_qvs01<T, Q>::gainChanged(int32_t)
{
    // Only the derived value is held to the range; m_state keeps the stored number. Gain 3 gives a
    // drive of 0.3 and low passes at 7750 Hz, gain 10 gives 1 and 6000 Hz. Unheld, a gain of 34
    // would already bring them to 0 Hz.
    const T v = T(qvxStoredInRange(m_state.gain, 0.0f, kMaxGain));
    m_preGain = v * T(0.1f);
    // more gain, darker: both low passes close as the knob turns up
    m_inputLowPass.setFrequency(T(8500) - T(250) * v);
    m_outputLowPass.setFrequency(T(8500) - T(250) * v);
}

template <typename T, int Q>
void ped_qvs01<T, Q>::levelChanged(int32_t)
{
    // Level 0 becomes exp(-20 / 8.656), about 0.099, which brings run's factor of 10 on the dry
    // signal back to nearly unity. The top setting of 32 gives about 4.
    m_outputLevel = stompLevel(T(qvxStoredLevelInRange(m_state.out, -kMaxLevelDb, kMaxLevelDb)) - T(20));
}

// A mix beyond 0 .. 100 weighs wet and dry as it stands (150 gives 1.5 and
// -0.5): this pedal's mix is not held to its knob.
template <typename T, int Q>
void ped_qvs01<T, Q>::mixChanged(int32_t)
{
    const T v = T(qvxSanitizedFloat(m_state.mix));
    m_wet = v * T(0.01f);
    m_dry = T(1) - v * T(0.01f);
}

template <typename T, int Q>
void ped_qvs01<T, Q>::mufflerChanged(int32_t)
{
    // The offset of 1 keeps some drive at muffler 0: 0.1, with an inverse of 10. The default 2
    // gives 0.3 and about 3.33.
    m_mufflerGain = (T(qvxSanitizedFloat(m_state.muffler)) + T(1)) * T(0.1f);
    // muffler -1 would drive nothing and divide by zero: unity then
    m_mufflerGainInverse = m_mufflerGain != T(0) ? T(1) / m_mufflerGain : T(1);
}

template <typename T, int Q>
void ped_qvs01<T, Q>::coolChanged(int32_t)
{
    // One knob moves four gains together. The default 0.5 gives the peak +0.75 dB in its band and
    // -0.5 dB overall, the 850 Hz shelf +0.25 dB and the 2500 Hz shelf -0.125 dB; 0 leaves all
    // four at 0 dB.
    const T v = T(qvxSanitizedFloat(m_state.cool));
    m_coolPeak.setBandGainDB(T(1.5f) * v);
    m_coolPeak.setGainDB(-v);
    m_coolShelf850.setBandGainDB(T(0.5f) * v);
    m_coolShelf2500.setBandGainDB(T(-0.25f) * v);
}

template <typename T, int Q>
void ped_qvs01<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "ped_qvs01", "OnPrepare"));
    ped_qvs01Preset& s = m_state;
    const T r = T(this->getSampleRate());
    // The 1000 Hz here and on the output low pass lasts only until the gain is sent below; the
    // 5000 Hz between the stages stays.
    m_inputLowPass.setupLP(r, T(1000), T(0.5f));
    m_interstageLowPass.setupLP(r, T(5000), T(0.5f));
    m_outputLowPass.setupLP(r, T(1000), T(0.5f));
    m_tube[0].prepare(r, &s.inputStage);
    m_tube[1].prepare(r, &s.firstDistortion);
    m_tube[2].prepare(r, &s.secondDistortion);
    m_coolPeak.setupEQ(r, T(550), T(0), T(0.35f));
    m_coolShelf850.setupHS(r, T(850), T(0), T(0.5f));
    m_coolShelf2500.setupHS(r, T(2500), T(0), T(0.5f));
    // The sends have to follow the setups, which would otherwise overwrite the tunings derived
    // from gain and cool.
    this->setParameterFloat(ped_qvs01Ids::kGain, qvxSanitizedFloat(s.gain));
    this->setParameterFloat(ped_qvs01Ids::kLevel, qvxSanitizedFloat(s.out));
    this->setParameterFloat(ped_qvs01Ids::kMuffler, qvxSanitizedFloat(s.muffler));
    this->setParameterFloat(ped_qvs01Ids::kCool, qvxSanitizedFloat(s.cool));
    this->setParameterFloat(ped_qvs01Ids::kMix, qvxSanitizedFloat(s.mix));
    // Reads bass, mid and treble from the record in one go, so those knobs are not sent one by one
    // above.
    m_tonestack.setup(r, &s.tonestack);
    // applySettings is given no rate, so the filter needs it beforehand.
    m_postFilter.m_sampleRate = r;
    m_postFilter.applySettings(&s.postFilter);
    // The transformer is the pedal's own, not the program's: a fresh record.
    qvxcTransformerParams transformer{};
    qvxcTransformer<T, Q>::loadDefaults(1, &transformer);
    m_transformer.prepare(r, &transformer, false, 1.0f);
    // A NaN or infinity in a recursive filter's history would feed back into each later sample, so
    // it must be gone before audio runs.
    for (qvxcGenfilter<T, Q>* f : {&m_postFilter, &m_inputLowPass, &m_interstageLowPass, &m_outputLowPass, &m_coolPeak,
                                   &m_coolShelf850, &m_coolShelf2500})
        stompClearNonFiniteHistory(*f);
    for (int i = 0; i < m_tonestack.sectionCount; ++i) {
        stompClearNonFiniteHistory(m_tonestack.sections[i].firstFilter);
        stompClearNonFiniteHistory(m_tonestack.sections[i].secondFilter);
    }
}

template <typename T, int Q>
void ped_qvs01<T, Q>::run(T* x, int32_t n, int c)
{
    T unused = T(0);
    for (int32_t i = 0; i < n; ++i) {
        // Counts from the start of the whole block: with m_rampStart at 64, sample 0 of this piece
        // reads the ramps at 64. Using i alone would restart the ramps in each piece.
        const int32_t at = m_rampStart + i;
        const T in = x[i];
        const T drive = m_driveFollow.at(at) * T(0.3f), wet = m_wetFollow.at(at) * T(0.3f),
                dry = m_dryFollow.at(at) * T(10);
        const T a = m_inputLowPass.runSecondOrder(in, c);
        const T d = m_coolPeak.runSecondOrder(m_coolShelf850.runFirstOrder(a, c), c);
        const T e = m_tube[0].processSample(d, T(1), c);
        // The gain knob's drive enters here, behind the input tube. The default gain 3 multiplies
        // by 0.3 x 0.3 = 0.09.
        const T f = m_tube[1].processSample(e * drive, T(1), c);
        const T h = m_tube[2].processSample(m_interstageLowPass.runSecondOrder(f, c), T(1), c);
        const T k = m_outputLowPass.runSecondOrder(h, c);
        // The inverse undoes the gain in front, so the muffler changes how hard the transformer is
        // driven more than how loud it comes out.
        const T t = m_transformer.processSample(k * m_mufflerGain, c, T(1), &unused) * m_mufflerGainInverse;
        const T w = m_coolShelf2500.runFirstOrder(m_tonestack.processFilterChainSample(t, c), c);
        // At mix 50 and level 0 the dry factor is 0.5 x 10 x 0.099, about 0.5, with its sign
        // turned.
        x[i] = (w * wet - in * dry) * m_levelFollow.at(at);
    }
}

template <typename T, int Q>
void ped_qvs01<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // The lambda borrows the arguments by reference, so it has to run before process returns.
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void ped_qvs01<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // The four gains at the end are the ones that ramp over the block. The muffler's pair is not
    // among them, so run reads it as a plain value.
    stompRunRampedBlock(
        *this, m_knobReplay, m_rampStart, buffers, count, channelCount,
        [this](T* x, int32_t n, int c) { run(x, n, c); }, m_driveFollow, m_levelFollow, m_wetFollow, m_dryFollow);
}

template <typename T, int Q>
int32_t ped_qvs01<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    ped_qvs01Preset& s = m_state;
    // Every entry takes one column, arrows included, so each add is followed by next; the page
    // fills ten columns.
    const auto next = [board] { board->m_column += 1; };
    board->addTubeStage(&s.inputStage, "Input stage tube", &m_tube[0], 0, 0);
    next();
    board->addImage("tweak_arrow_right.png", "", -1, -1);
    next();
    board->addImage("tweak_gain.png", "", -1, -1);
    next();
    board->addImage("tweak_arrow_right.png", "", -1, -1);
    next();
    board->addTubeStage(&s.firstDistortion, "Distortion stage tube", &m_tube[1], 0, 0);
    next();
    board->addTubeStage(&s.secondDistortion, "Distortion stage tube", &m_tube[2], 0, 0);
    next();
    board->addImage("tweak_arrow_right.png", "", -1, -1);
    next();
    board->addTonestack(&s.tonestack, "Tonestack", 0, -1, -1);
    next();
    board->addImage("tweak_arrow_right.png", "", -1, -1);
    next();
    board->addGenfilter(&s.postFilter, &m_postFilter, 1, "Post filter", 0);
    next();
    return 1;
}

void ped_qvs01_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("ped_qvs01", ped_qvs01, 5);
}

// The member bodies live in this source file, so another pair of T and Q needs its own line here,
// or its users fail to link.
template class ped_qvs01<float, 0>;
template class ped_qvs01<double, 1>;
