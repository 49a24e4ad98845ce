/*
 * Sends up to two channels through two modulated delay stages in series, stage A into stage B,
 * then through a low pass and the output gain. A control changes a word of the preset record, and
 * its derive step carries the change to the running stages. Coupled controls hold stage B's word
 * at a fixed ratio to stage A's. OnPrepare sets the stages up from both stored halves of the
 * record and has to come before process; OnUnprepare releases them.
 */
#include "CorvaneTrion/modules/modulation/flanger.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/qvxRegisterCore.h"
#include "engine/core/qvxTemplateName.h"
#include "base/core/qvxWideIsa.h"
#include "base/message/qvxLog.h"

template <typename T, int Q>
flanger<T, Q>::flanger(qvxcGenericNative<T, Q>* engine)
    : qvxcModuleFrame<T, Q, flangerPreset>(engine),
      m_outputFilter(1, T(44100))
{
    // With no record given, this fills m_state through writeDefaults. The call belongs in this
    // body: during the base constructor a virtual call would not yet reach flanger's override.
    this->OnSetPreset(nullptr, 0);
}

template <typename T, int Q>
void flanger<T, Q>::writeDefaults()
{
    flangerPreset& s = this->m_state;
    s.outputLevel = 0.0f;
    qvxcChorusParams& a = s.stageA;
    a.speed = 0.1f;
    a.depth = 6.0f;
    a.feedback = 6.0f;
    a.delay = 5.0f;
    a.maximumDelay = 200.0f;
    a.stereoWidth = 9.0f;
    a.mix = 100.0f;
    a.coloring = 5.0f;
    const struct {
        float hz, q;
        int32_t type;
    } filters[3] = {{278.0f, 0.5f, 2}, {1678.0f, 0.5f, 3}, {5678.0f, 0.7f, 3}};
    for (int n = 0; n < 3; ++n) {
        qvxcGenfilterSettings& f = a.coloringFilter[n];
        f.frequency = filters[n].hz;
        f.bandGainDb = 0.0f;
        f.q = filters[n].q;
        f.gainDb = 0.0f;
        f.type = filters[n].type;
    }
    a.toneStack.bass = 7.0f;
    a.toneStack.mid = 4.0f;
    a.toneStack.treble = 8.0f;
    a.toneStack.control4 = 5.0f;
    a.toneStack.modelId = 1;

    // Stage A has to be complete before this copy. What is not overwritten below stays equal in
    // both stages, such as maximumDelay at 200, stereoWidth at 9 and the coloring filters.
    std::memcpy(static_cast<void*>(&s.stageB), &s.stageA, sizeof s.stageB);
    qvxcChorusParams& b = s.stageB;
    b.speed = qvxSanitizedFloat(a.speed) * kSpeedRatio;
    b.depth = qvxSanitizedFloat(a.depth) * kDepthRatio;
    b.delay = qvxSanitizedFloat(a.delay) * kDelayRatio;
    b.feedback = qvxSanitizedFloat(a.feedback) * kFeedbackRatio;
    // Mix and tone stack are stage B's own values, tied to stage A by no ratio.
    b.mix = 45.0f;
    b.toneStack.bass = 2.0f;
    b.toneStack.mid = 10.0f;
    b.toneStack.treble = 5.0f;
    b.toneStack.modelId = 0;
}

// One constant table serves all instances of the same T and Q, since its rows hold only functions
// and member pointers. Feedback and speed are converted on the way into the record and back out;
// the other rows store the control's value as it is.
template <typename T, int Q>
const auto& flanger<T, Q>::bindingTable()
{
    static constexpr qvxBinding<flanger<T, Q>, flangerPreset> rows[] = {
        {.id = flangerIds::kOutputLevel, .number = flanger::outputLevelWord, .derive = &flanger::outputLevelChanged},
        {.id = flangerIds::kDelay, .number = flanger::delayWord, .derive = &flanger::delayChanged},
        {.id = flangerIds::kMix, .number = flanger::mixWord, .derive = &flanger::mixChanged},
        {.id = flangerIds::kFeedback,
         .number = flanger::feedbackWord,
         .toWord = flanger::storedFeedback,
         .fromWord = flanger::feedbackKnob,
         .derive = &flanger::feedbackChanged},
        {.id = flangerIds::kSpeed,
         .number = flanger::speedWord,
         .toWord = flanger::storedSpeed,
         .fromWord = flanger::speedKnob,
         .derive = &flanger::speedChanged},
        {.id = flangerIds::kDepth, .number = flanger::depthWord, .derive = &flanger::depthChanged},
        {.id = flangerIds::kStereoWidth, .number = flanger::stereoWidthWord, .derive = &flanger::stereoWidthChanged},
        {.id = flangerIds::kFilterColoring, .number = flanger::coloringWord, .derive = &flanger::coloringChanged},
        {.id = flangerIds::kMix2, .number = flanger::mix2Word, .derive = &flanger::mix2Changed},
    };
    static_assert(qvxBindingsAreSound(rows), "a row with no word or two, or an id answered twice");
    return rows;
}

template <typename T, int Q>
bool flanger<T, Q>::setParameter(int32_t id, float f, int32_t i, bool b)
{
    return qvxSetBound(*this, this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
bool flanger<T, Q>::getParameter(int32_t id, float* f, int32_t* i, bool* b)
{
    return qvxGetBound(this->m_state, bindingTable(), id, f, i, b);
}

template <typename T, int Q>
void flanger<T, Q>::outputLevelChanged(int32_t)
{
    // A stored level of 0 gives -3 dB, so the gain is exp(-3 / 8.656), about 0.707.
    const float dB = qvxSanitizedFloat(this->m_state.outputLevel) - 3.0f;
    // only a damaged record holds a level far above the range: no more
    // than +96 dB is applied, so the gain stays finite
    m_outputGain = dB == qvxSilenceDb ? T(0) : T(std::exp(double(std::min(dB, 96.0f)) / 8.656));
}

// Does by hand what setBothStages does for other words, because setDelay also needs the sample
// rate. The record takes the plain product; only the values handed to the stages are sanitized.
template <typename T, int Q>
void flanger<T, Q>::delayChanged(int32_t)
{
    flangerPreset& s = this->m_state;
    s.stageB.delay = s.stageA.delay * kDelayRatio;
    const float rate = float(this->getSampleRate());
    for (int k = 0; k < 2; ++k) {
        m_stageA[k].setDelay(qvxSanitizedFloat(s.stageA.delay), rate);
        m_stageB[k].setDelay(qvxSanitizedFloat(s.stageB.delay), rate);
    }
}

// Overwrites stage B's stored word, so a value a preset gave it lasts only until the coupled
// control is next set.
template <typename T, int Q>
void flanger<T, Q>::setBothStages(float qvxcChorusParams::*word, float ratio, void (Voice::*set)(float))
{
    flangerPreset& s = this->m_state;
    s.stageB.*word = s.stageA.*word * ratio;
    setStage(m_stageA, set, s.stageA.*word);
    setStage(m_stageB, set, s.stageB.*word);
}

template <typename T, int Q>
void flanger<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "flanger", "OnPrepare"));
    flangerPreset& s = this->m_state;
    // Setting the level to its own stored value runs outputLevelChanged, which derives
    // m_outputGain.
    this->setParameterFloat(flangerIds::kOutputLevel, qvxSanitizedFloat(s.outputLevel));
    const float rate = float(this->getSampleRate());
    const qvxcChorusParams a = withLineInReach(s.stageA);
    // Stage B is taken as stored, not derived again from stage A, so a preset may hold the two at
    // other ratios.
    const qvxcChorusParams b = withLineInReach(s.stageB);
    for (int32_t k = 0; k < 2; ++k) {
        m_stageA[k].setup(rate, &a, k);
        m_stageB[k].setup(rate, &b, k);
    }
    m_outputFilter.clearHistory();
    m_outputFilter.setupLP(this->getSampleRate(), T(5500), T(0.5f));
}

template <typename T, int Q>
void flanger<T, Q>::OnUnprepare()
{
    for (int32_t k = 0; k < 2; ++k) {
        m_stageA[k].release();
        m_stageB[k].release();
    }
}

template <typename T, int Q>
qvxcChorusParams flanger<T, Q>::withLineInReach(const qvxcChorusParams& stage)
{
    // The record keeps what it holds; the lines are built no longer than the
    // controls can reach, whatever a damaged or hostile record asks.
    qvxcChorusParams p = stage;
    // Sanitized first, because std::min would hand a NaN first argument straight back. A negative
    // length counts by its size: -50 becomes 50, if the limit allows it.
    p.maximumDelay = std::min(std::fabs(qvxSanitizedFloat(p.maximumDelay)), kLongestLineMs);
    return p;
}

template <typename T, int Q>
void flanger<T, Q>::OnRest()
{
    for (int32_t k = 0; k < 2; ++k) {
        m_stageA[k].rest();
        m_stageB[k].rest();
    }
    // The output filter keeps its history outside the stages, so resting them alone would leave
    // its old signal to ring into the next block.
    m_outputFilter.clearHistory();
}

template <typename T, int Q>
void flanger<T, Q>::process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    qvxRunSampleLoop([&] { processLoop(buffers, count, channelCount); });
}

template <typename T, int Q>
void flanger<T, Q>::processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount)
{
    // Works in place; channels past the second keep their input. Each channel has its own pair of
    // stages, while the one output filter tells the channels apart by the index c.
    for (int c = 0; c < std::min(channelCount, int32_t(2)); ++c) {
        qvxcChorus<T, Q>& a = m_stageA[c];
        qvxcChorus<T, Q>& b = m_stageB[c];
        T* x = buffers[c].data();
        for (int32_t i = 0; i < count; ++i)
            x[i] = m_outputFilter.runSecondOrder(b.flangerSample(a.flangerSample(x[i])), c) * m_outputGain;
    }
}

void flanger_register(std::vector<MODULE_CORE_INFO>& cores)
{
    REGISTER_CORE("flanger", flanger, 5);
}

// The member definitions stand in this source file, so only these two combinations of T and Q can
// be linked from elsewhere.
template class flanger<float, 0>;
template class flanger<double, 1>;
