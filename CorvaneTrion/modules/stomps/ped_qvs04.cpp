/*
 * Turns five stored settings into gains and runs a clipping feedback loop over up to two channels
 * in place. A setting goes from its word in m_state through its row in bindingTable to a derive
 * step, which writes the gain the sample loop reads. OnSetPreset fills m_state alone; OnPrepare
 * then sends the stored words through the setters, after it has built the diodes, the mean tables
 * measured from them and the filters. For a block, process calls processLoop, which opens the gain
 * ramps, calls run per channel and closes them.
 */
#include "CorvaneTrion/modules/stomps/ped_qvs04.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CorvaneTrion/modules/frame/qvxStoredInRange.h"
#include "CorvaneTrion/modules/parts/stompFilterHistory.h"
#include "CorvaneTrion/modules/parts/stompLevel.h"
#include "CorvaneTrion/modules/stomps/stompMixGains.h"
#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/core/qvxSampleUtil.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

namespace {

// The knobs' ranges. A damaged record's level of 4.5e30 dB weighed the
// pedal's output far beyond anything its knobs give, and a feedback beyond
// -1 .. 1 grows every sample.
constexpr float kMaxGain = 10.0f;
constexpr float kMaxLevelDb = 32.0f;
constexpr float kMaxFeedback = 1.0f;

// The gains and the level compensation both read the knobs through this range, so a stored 1000
// drives like 10 and also lowers the level like 10.
float gainKnob(float stored)
{
    return qvxStoredInRange(stored, 0.0f, kMaxGain);
}

}  // namespace

template <typename T, int Q>
ped_qvs04<T, Q>::ped_qvs04(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleCore<T, Q>(engine),
      m_inputHighPass(1, T(44100)),
      m_outputLowPass(1, T(44100)),
      m_outputCoupling(1, T(44100)),
      m_pairCoupling(1, T(44100))
{
    // This fills the stored words only; the level, wet and dry gains stay 0 until their derive
    // steps run.
    OnSetPreset(nullptr, 0);
}

// Null writes the five settings; the reserved bytes keep what they hold.
template <typename T, int Q>
int32_t ped_qvs04<T, Q>::OnSetPreset(const uint8_t* data, int32_t length)
{
    if (data) {
        // The clamp comes before the cast, as a negative length would turn into a huge size. A
        // short record replaces only the leading words: 8 bytes set the two gains and leave mix,
        // level and feedback as they were. Anything past 148 bytes is ignored.
        const size_t n = size_t(std::clamp(length, int32_t(0), int32_t(sizeof(ped_qvs04Preset))));
        // The words go in unchecked; the derive steps limit what they take from them, so a damaged
        // value can stay in m_state.
        std::memcpy(static_cast<void*>(&m_state), data, n);
        return 1;
    }
    m_state.preGain = 3.0f;
    m_state.postGain = 3.0f;
    m_state.mix = 100.0f;
    m_state.level = 0.0f;
    m_state.feedback = -0.5f;
    return 1;
}

template <typename T, int Q>
uint8_t* ped_qvs04<T, Q>::OnGetPreset()
{
    // Nothing here keeps the pointer, so the array belongs to the caller.
    uint8_t* copy = new uint8_t[sizeof(ped_qvs04Preset)];
    std::memcpy(copy, static_cast<const void*>(&m_state), sizeof(ped_qvs04Preset));
    return copy;
}

template <typename T, int Q>
const auto& ped_qvs04<T, Q>::bindingTable()
{
    // Both setParameter and getParameter go through these rows, so an id without a row reaches
    // neither.
    static constexpr qvxBinding<ped_qvs04<T, Q>, ped_qvs04Preset> rows[] = {
        {.id = ped_qvs04Ids::kPreGain, .number = preGainWord, .derive = &ped_qvs04::preGainChanged},
        {.id = ped_qvs04Ids::kPostGain, .number = postGainWord, .derive = &ped_qvs04::postGainChanged},
        {.id = ped_qvs04Ids::kLevel, .number = levelWord, .derive = &ped_qvs04::levelChanged},
        {.id = ped_qvs04Ids::kMix, .number = mixWord, .derive = &ped_qvs04::mixChanged},
        {.id = ped_qvs04Ids::kFeedback, .number = feedbackWord, .derive = &ped_qvs04::feedbackChanged},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool ped_qvs04<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool ped_qvs04<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void ped_qvs04<T, Q>::preGainChanged(int32_t)
{
    m_preGain = T(0.1f) * T(gainKnob(m_state.preGain));
    // Sending the stored level again runs levelChanged, which has to see the new gain.
    this->setParameterFloat(ped_qvs04Ids::kLevel, qvxSanitizedFloat(m_state.level));
}

template <typename T, int Q>
void ped_qvs04<T, Q>::postGainChanged(int32_t)
{
    m_postGain = T(0.1f) * T(gainKnob(m_state.postGain));
    this->setParameterFloat(ped_qvs04Ids::kLevel, qvxSanitizedFloat(m_state.level));
}

// More gain, less level: the knobs' loudness is compensated.
template <typename T, int Q>
void ped_qvs04<T, Q>::levelChanged(int32_t)
{
    const ped_qvs04Preset& s = m_state;
    // With both gains at 4 the offset cancels and the stored level applies as it is. The defaults
    // give 0 + 4 - (3 + 3) / 2 = 1 dB, and both gains at 10 give -6 dB.
    m_levelGain = stompLevel(T(qvxStoredLevelInRange(s.level, -kMaxLevelDb, kMaxLevelDb)) + T(4) -
                             (T(gainKnob(s.preGain)) + T(gainKnob(s.postGain))) / T(2));
}

template <typename T, int Q>
void ped_qvs04<T, Q>::mixChanged(int32_t)
{
    stompMixGains(m_state.mix, m_wetGain, m_dryGain);
}

template <typename T, int Q>
void ped_qvs04<T, Q>::feedbackChanged(int32_t)
{
    m_feedback = T(qvxStoredInRange(m_state.feedback, -kMaxFeedback, kMaxFeedback));
}

template <typename T, int Q>
void ped_qvs04<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "ped_qvs04", "OnPrepare"));
    ped_qvs04Preset& s = m_state;
    const T r = T(this->getSampleRate());
    m_diffint.prepare(r, T(420), T(16000));
    qvxcDiodeParams diode{};
    qvxcDiode<T, Q>::loadDiodeType(9, &diode);
    m_diodeA.setParameters(r, &diode, true);
    m_diodeB.setParameters(r, &diode, true);
    // The parameter block is reused, so diodes A and B must have taken type 9 before type 1 is
    // loaded over it.
    qvxcDiode<T, Q>::loadDiodeType(1, &diode);
    m_diodeC.setParameters(r, &diode, true);
    // Both tables are measured by running the diodes, so all three must be set up first. Each fill
    // evaluates its curve 1025 x 256 = 262400 times, which belongs in preparation and not in the
    // sample loop.
    m_slopeMean.fill([this](T x) { return m_diodeC.processOneSided(x); });
    m_pairMean.fill([this](T x) { return outputPair(x); });
    m_slopeEnvelope.clear();
    m_pairEnvelope.clear();
    m_inputHighPass.setupHP(r, T(72), T(0.5f));
    m_pairCoupling.setupHP(r, T(kPairCouplingHz), T(M_SQRT1_2));
    stompClearNonFiniteHistory(m_pairCoupling);
    m_outputLowPass.setupLP(r, T(2300), T(0.5f));
    stompClearNonFiniteHistory(m_inputHighPass);
    m_outputCoupling.setupHP(r, T(kOutputCouplingHz), T(0.5f));
    stompClearNonFiniteHistory(m_outputLowPass);
    stompClearNonFiniteHistory(m_outputCoupling);
    // The loop starts from silence, with no value left over from before the preparation.
    m_feedbackMemory[0] = m_feedbackMemory[1] = T(0);
    this->setParameterFloat(ped_qvs04Ids::kPreGain, qvxSanitizedFloat(s.preGain));
    this->setParameterFloat(ped_qvs04Ids::kPostGain, qvxSanitizedFloat(s.postGain));
    this->setParameterFloat(ped_qvs04Ids::kLevel, qvxSanitizedFloat(s.level));
    this->setParameterFloat(ped_qvs04Ids::kMix, qvxSanitizedFloat(s.mix));
    this->setParameterFloat(ped_qvs04Ids::kFeedback, qvxSanitizedFloat(s.feedback));
}

template <typename T, int Q>
void ped_qvs04<T, Q>::run(T* x, int32_t n, int c)
{
    qvxcDiffint<T, Q>& di = m_diffint;
    const T decay = di.m_secondDecay, outputGain = di.m_inverseRatio;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t at = m_rampStart + i;
        const T in = x[i];
        // A pre gain knob at 3 gives 0.3 x 200 = 60 as drive; a post gain knob at 3 gives 0.3 x
        // 0.25 = 0.075.
        const T drive = m_preFollow.at(at) * T(200), post = m_postFollow.at(at) * T(0.25f),
                dry = T(2) * m_dryFollow.at(at);
        // The feedback joins after the input high pass and comes from the previous sample, so the
        // loop never needs an output it has not yet computed.
        const T y = m_inputHighPass.runFirstOrder(in * drive, c) + m_feedbackMemory[c];
        const T slope = di.differentiate(di.m_lowPass.runFirstOrder(y, c), c);
        // Reading the envelope also advances its allpass history, so it must be called exactly
        // once per sample and channel. The same holds for the pair's envelope below.
        const T e = m_diodeC.processOneSided(slope) - m_slopeMean.at(m_slopeEnvelope.at(slope, c));
        const T o = di.m_highPass.runFirstOrder(di.integrate(e, c, decay), c) * outputGain;
        // a damaged feedback amount can run the loop away: an overflow restarts it
        m_feedbackMemory[c] = o * m_feedback;
        // The post gain comes after the feedback tap, so it drives the output pair without
        // changing the loop.
        const T t = o * post;
        const T z = m_outputLowPass.runFirstOrder(
            m_pairCoupling.runSecondOrder(outputPair(t) - m_pairMean.at(m_pairEnvelope.at(t, c)), c), c);
        // The dry part is the input before any filter. The level scales the sum, so raising either
        // gain turns the dry signal down too.
        x[i] = m_outputCoupling.runFirstOrder((dry * in + m_wetFollow.at(at) * z) * m_levelFollow.at(at), c);
    }
}

template <typename T, int Q>
void ped_qvs04<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void ped_qvs04<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // The ramps stay open until both channels have run, so both read the same gain at the same
    // sample position.
    m_preFollow.beginBlock(count);
    m_postFollow.beginBlock(count);
    m_levelFollow.beginBlock(count);
    m_wetFollow.beginBlock(count);
    m_dryFollow.beginBlock(count);
    // The feedback memory and the envelopes hold two channels; further buffers are left untouched.
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c)
        run(buffers[c].data(), count, c);
    m_preFollow.endBlock();
    m_postFollow.endBlock();
    m_levelFollow.endBlock();
    m_wetFollow.endBlock();
    m_dryFollow.endBlock();
}

void ped_qvs04_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("ped_qvs04", ped_qvs04, 5);
}

// The member definitions are in this source file, so another sample type or Q needs its own line
// here as well as the extern declaration in the header.
template class ped_qvs04<float, 0>;
template class ped_qvs04<double, 1>;
