/*
 * Makes an overdrive out of two gain stages clipped at fixed rails, a diode clipper, a tone stack
 * and a post filter, then adds the dry input and scales the sum by the level. A control change
 * goes through one binding table, which ties an id to its word in m_state and to the method
 * deriving gains or cutoffs from that word. Loading a preset fills m_state alone, so OnPrepare
 * must follow before the derived values match it. Blocks pass from process through processLoop to
 * run, which reads its gains from followers.
 */
#include "CorvaneTrion/modules/stomps/ped_guvnor.h"

#include <algorithm>
#include <cstring>

#include "CorvaneTrion/modules/parts/stompFilterHistory.h"
#include "CorvaneTrion/modules/parts/stompLevel.h"
#include "CorvaneTrion/modules/stomps/stompMixGains.h"
#include "CorvaneTrion/modules/stomps/stompRampedBlock.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "engine/core/qvxTweakBoard.h"
#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"
#include "dsp/filters/qvxcTaper.h"

namespace {

// The second stage opens up with the gain: its high pass rises from 150 Hz to
// 570 Hz and its low pass from 1300 Hz to 3500 Hz.
constexpr iARRAY kTableC[] = {{10.0f, 570.0f}, {9.0f, 500.0f}, {8.0f, 400.0f},
                              {7.0f, 280.0f},  {5.0f, 200.0f}, {0.0f, 150.0f}};
constexpr iARRAY kTableB[] = {{10.0f, 3500.0f}, {9.0f, 3000.0f}, {8.0f, 2500.0f},
                              {7.0f, 1800.0f},  {5.0f, 1600.0f}, {0.0f, 1300.0f}};
// Counted from kTableC but used for kTableB as well: both need the same number of rows, or the
// lookup in kTableB runs past its end or misses rows.
constexpr int kTableRows = int(sizeof(kTableC) / sizeof(kTableC[0]));

// The op-amp stages swing between 0 and 9 V around a 4.5 V bias.
constexpr float kBias = 4.5f;
constexpr float kRail = 9.0f;
// With 4.5 V of room on either side of the bias, an input beyond about 0.066 (4.5 / 68) already
// clips the second stage.
constexpr float kSecondStageGain = 68.0f;

void setFilter(qvxcGenfilterSettings& f, float hz, int32_t type)
{
    f.frequency = hz;
    f.bandGainDb = 0.0f;
    f.q = 0.5f;
    f.gainDb = 0.0f;
    f.type = type;
}

}  // namespace

template <typename T, int Q>
ped_guvnor<T, Q>::ped_guvnor(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleCore<T, Q>(engine),
      m_preShape(1, T(44100)),
      m_trackLowPass(1, T(44100)),
      m_trackHighPass(1, T(44100)),
      m_post(1, T(44100)),
      m_spare(1, T(44100)),
      m_coupling(1, T(44100)),
      m_firstLowPass(1, T(44100)),
      m_preDiodeLowPass(1, T(44100)),
      m_postDiodeLowPass(1, T(44100))
{
    m_knobReplay.setKnobs(
        {ped_guvnorIds::kToneBass, ped_guvnorIds::kToneMid, ped_guvnorIds::kToneTreble, ped_guvnorIds::kGain});
    // Only fills m_state with the defaults; the gains and cutoffs are derived when OnPrepare sends
    // the controls again. A virtual call made here reaches this class's own version.
    OnSetPreset(nullptr, 0);
}

// Null writes the defaults into the listed words only; the further words of
// the filter and tone-stack records and the unused tail keep what they hold.
template <typename T, int Q>
int32_t ped_guvnor<T, Q>::OnSetPreset(const uint8_t* data, int32_t length)
{
    ped_guvnorPreset& s = m_state;
    if (data) {
        // A negative length becomes 0 before the cast, which would otherwise turn it into a huge
        // size. Longer data is cut at the record's size; shorter data replaces the front and
        // leaves the rest of m_state as it was.
        const size_t n = size_t(std::clamp(length, int32_t(0), int32_t(sizeof(ped_guvnorPreset))));
        std::memcpy(static_cast<void*>(&s), data, n);
        return 1;
    }
    setFilter(s.preShape, 723.0f, 5);
    s.gain = 3.0f;
    // This cutoff and the next last only until OnPrepare sends the gain again: the default gain of
    // 3 falls between the tables' rows for 0 and 5, so the low pass lands between 1300 and 1600 Hz
    // and the high pass between 150 and 200 Hz.
    setFilter(s.trackLowPass, 1023.0f, 4);
    setFilter(s.trackHighPass, 100.0f, 5);
    setFilter(s.post, 190.0f, 2);
    setFilter(s.spare, 783.0f, 5);
    s.tonestack.bass = 5.0f;
    s.tonestack.mid = 5.0f;
    s.tonestack.treble = 5.0f;
    s.tonestack.control4 = 0.0f;
    s.tonestack.modelId = 2;
    s.level = 0.0f;
    s.mix = 100.0f;
    return 1;
}

template <typename T, int Q>
uint8_t* ped_guvnor<T, Q>::OnGetPreset()
{
    // The caller owns this array and frees it with delete[]. No length is returned: it is
    // sizeof(ped_guvnorPreset) bytes, holding the words as stored, not sanitized.
    uint8_t* copy = new uint8_t[sizeof(ped_guvnorPreset)];
    std::memcpy(copy, static_cast<const void*>(&m_state), sizeof(ped_guvnorPreset));
    return copy;
}

// Each control answers to two ids whose rows share one word and one derive method, so a change to
// one row of a pair belongs in the other too.
template <typename T, int Q>
const auto& ped_guvnor<T, Q>::bindingTable()
{
    // Static because the table is returned by reference; the reference also keeps the array's
    // length in its type.
    static constexpr qvxBinding<ped_guvnor<T, Q>, ped_guvnorPreset> rows[] = {
        {.id = ped_guvnorIds::kToneBass,
         .part = qvxBassKnob,
         .number = toneKnobWord,
         .derive = &ped_guvnor::toneStackChanged},
        {.id = ped_guvnorIds::kBass, .part = qvxBassKnob, .number = toneKnobWord, .derive = &ped_guvnor::toneStackChanged},
        {.id = ped_guvnorIds::kToneMid,
         .part = qvxMidKnob,
         .number = toneKnobWord,
         .derive = &ped_guvnor::toneStackChanged},
        {.id = ped_guvnorIds::kMid, .part = qvxMidKnob, .number = toneKnobWord, .derive = &ped_guvnor::toneStackChanged},
        {.id = ped_guvnorIds::kToneTreble,
         .part = qvxTrebleKnob,
         .number = toneKnobWord,
         .derive = &ped_guvnor::toneStackChanged},
        {.id = ped_guvnorIds::kTreble,
         .part = qvxTrebleKnob,
         .number = toneKnobWord,
         .derive = &ped_guvnor::toneStackChanged},
        {.id = ped_guvnorIds::kOutputLevel, .number = levelWord, .derive = &ped_guvnor::levelChanged},
        {.id = ped_guvnorIds::kLevel, .number = levelWord, .derive = &ped_guvnor::levelChanged},
        {.id = ped_guvnorIds::kDryWetMix, .number = mixWord, .derive = &ped_guvnor::mixChanged},
        {.id = ped_guvnorIds::kMix, .number = mixWord, .derive = &ped_guvnor::mixChanged},
        {.id = ped_guvnorIds::kGainUnlisted, .number = gainWord, .derive = &ped_guvnor::gainChanged},
        {.id = ped_guvnorIds::kGain, .number = gainWord, .derive = &ped_guvnor::gainChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool ped_guvnor<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool ped_guvnor<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(m_state, bindingTable(), id, f, i, b);
}

// Unlike the mix (stompMixGains.h), the level and the gain need no range
// of their own: the level's +96 dB and the stages' rails keep what they give
// finite.
template <typename T, int Q>
void ped_guvnor<T, Q>::levelChanged(int32_t)
{
    // The default level of 0 stands for -19 dB, and a stored 19 for unity.
    m_outputLevel = stompLevel(T(qvxSanitizedFloat(m_state.level)) - T(19));
}

template <typename T, int Q>
void ped_guvnor<T, Q>::mixChanged(int32_t)
{
    stompMixGains(m_state.mix, m_wetGain, m_dryGain);
}

template <typename T, int Q>
void ped_guvnor<T, Q>::gainChanged(int32_t)
{
    // One sanitized value feeds the pre-gain and both lookups. A gain of 3 gives a pre-gain of
    // 19.2, so the first stage clips once its filtered input passes about 0.23 (4.5 / 19.2).
    const float v = qvxSanitizedFloat(m_state.gain);
    m_preGain = T(v) * T(6.4f);
    m_trackHighPass.setFrequency(T(interpolateTable(kTableC, kTableRows, v)));
    m_trackLowPass.setFrequency(T(interpolateTable(kTableB, kTableRows, v)));
}

template <typename T, int Q>
void ped_guvnor<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "ped_guvnor", "OnPrepare"));
    ped_guvnorPreset& s = m_state;
    const T r = T(this->getSampleRate());
    // These three sends bring the derived gains in line with a newly loaded m_state. The cutoffs
    // this one sets are overwritten when the filter records are applied below, which is why the
    // gain is sent once more after them.
    this->setParameterFloat(ped_guvnorIds::kGainUnlisted, qvxSanitizedFloat(s.gain));
    this->setParameterFloat(ped_guvnorIds::kOutputLevel, qvxSanitizedFloat(s.level));
    this->setParameterFloat(ped_guvnorIds::kDryWetMix, qvxSanitizedFloat(s.mix));
    m_tonestack.setup(r, &s.tonestack);
    const std::pair<qvxcGenfilter<T, Q>*, const qvxcGenfilterSettings*> configured[] = {
        {&m_preShape, &s.preShape},
        {&m_trackLowPass, &s.trackLowPass},
        {&m_trackHighPass, &s.trackHighPass},
        {&m_post, &s.post},
        {&m_spare, &s.spare}};
    for (auto [filter, settings] : configured) {
        // The rate goes in before the settings, so that they are applied at the current rate and
        // not at the constructor's 44100.
        filter->m_sampleRate = r;
        filter->applySettings(settings);
    }
    // Records B and C only seed the tracking filters: the gain decides their
    // frequencies, so a loaded program sounds as the knob it was saved with.
    this->setParameterFloat(ped_guvnorIds::kGainUnlisted, qvxSanitizedFloat(s.gain));
    // Takes out the 4.5 V bias that the second stage's output carries, ahead of the diodes.
    m_coupling.setupHP(r, T(15), T(0.5f));
    qvxcDiodeParams diode{};
    qvxcDiode<T, Q>::loadDiodeType(8, &diode);
    m_diode.setParameters(r, &diode, true);
    m_firstLowPass.setupAntiAliasLP(r);
    m_preDiodeLowPass.setupAntiAliasLP(r);
    m_postDiodeLowPass.setupAntiAliasLP(r);
    // A NaN or infinity left in a recursive filter's history would feed back into its later
    // output, so a prepare must not carry one over.
    for (qvxcGenfilter<T, Q>* f : {&m_preShape, &m_trackLowPass, &m_trackHighPass, &m_post, &m_spare, &m_coupling,
                                   &m_firstLowPass, &m_preDiodeLowPass, &m_postDiodeLowPass})
        stompClearNonFiniteHistory(*f);
    for (int i = 0; i < m_tonestack.sectionCount; ++i) {
        stompClearNonFiniteHistory(m_tonestack.sections[i].firstFilter);
        stompClearNonFiniteHistory(m_tonestack.sections[i].secondFilter);
    }
}

template <typename T, int Q>
void ped_guvnor<T, Q>::run(T* x, int32_t n, int c)
{
    const T bias = T(kBias), rail = T(kRail);
    for (int32_t i = 0; i < n; ++i) {
        // x starts at the sub-block while the followers count from the start of the ramp: with
        // m_rampStart at 32, sample 3 reads position 35.
        const int32_t at = m_rampStart + i;
        const T in = x[i];
        // The dry path gets a factor of 10 because the level scales it too: at level 0, 10 times
        // about 0.112 brings it back near unity.
        const T dry = m_dryFollow.at(at) * T(10);
        const T a = std::clamp(m_preShape.runFirstOrder(in * m_preGainFollow.at(at), c) + bias, T(0), rail);
        // b still holds the first stage's 4.5 V bias. The high pass has to remove it before the
        // gain of 68, which would make 306 V of it and pin the second stage to its upper rail.
        T b = m_firstLowPass.runSecondOrder(a, c) + in;
        b = m_trackLowPass.runFirstOrder(m_trackHighPass.runFirstOrder(b, c), c);
        const T d = std::clamp(b * T(kSecondStageGain) + bias, T(0), rail);
        // The bias goes before the diodes, so that their symmetric clipping works around zero.
        // Each of the three clipping steps has its own anti-alias low pass behind it.
        const T u = m_preDiodeLowPass.runSecondOrder(m_coupling.runFirstOrder(d, c), c);
        // the diode stage inverts
        const T e = m_postDiodeLowPass.runSecondOrder(-m_diode.processSymmetric(u), c);
        const T y = m_post.runSecondOrder(m_tonestack.processFilterChainSample(e, c), c);
        x[i] = (y * m_wetFollow.at(at) + in * dry) * m_levelFollow.at(at);
    }
}

template <typename T, int Q>
void ped_guvnor<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void ped_guvnor<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // run reads these four followers by ramp position, so a follower added there must be passed
    // here as well.
    stompRunRampedBlock(
        *this, m_knobReplay, m_rampStart, buffers, count, channelCount,
        [this](T* x, int32_t n, int c) { run(x, n, c); }, m_preGainFollow, m_levelFollow, m_wetFollow, m_dryFollow);
}

template <typename T, int Q>
int32_t ped_guvnor<T, Q>::fillTweakDialog(qvxTweakBoard* board)
{
    // The panels stand in signal order, one column each with an arrow between. The tracking
    // filters have none: their cutoffs come from the gain, not from their records.
    ped_guvnorPreset& s = m_state;
    board->addGenfilter(&s.preShape, &m_preShape, 1, "Stage 1 pre-shape filter", 0);
    board->m_column += 1;
    board->addImage("tweak_arrow_right.png", "", -1, -1);
    board->m_column += 1;
    board->addTonestack(&s.tonestack, "Tonestack", 0, -1, -1);
    board->m_column += 1;
    board->addImage("tweak_arrow_right.png", "", -1, -1);
    board->m_column += 1;
    board->addGenfilter(&s.post, &m_post, 1, "Post filter", 0);
    board->m_column += 1;
    return 1;
}

void ped_guvnor_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("ped_guvnor", ped_guvnor, 5);
}

// The members are defined in this source file, so another pairing of sample type and Q needs its
// own line here to link.
template class ped_guvnor<float, 0>;
template class ped_guvnor<double, 1>;
