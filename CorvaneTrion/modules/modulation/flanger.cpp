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
    : qvxcModuleFrame<T, Q, flangerPreset>(engine), m_outputFilter(1, T(44100))
{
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

    std::memcpy(static_cast<void*>(&s.stageB), &s.stageA, sizeof s.stageB);
    qvxcChorusParams& b = s.stageB;
    b.speed = qvxSanitizedFloat(a.speed) * kSpeedRatio;
    b.depth = qvxSanitizedFloat(a.depth) * kDepthRatio;
    b.delay = qvxSanitizedFloat(a.delay) * kDelayRatio;
    b.feedback = qvxSanitizedFloat(a.feedback) * kFeedbackRatio;
    b.mix = 45.0f;
    b.toneStack.bass = 2.0f;
    b.toneStack.mid = 10.0f;
    b.toneStack.treble = 5.0f;
    b.toneStack.modelId = 0;
}

template <typename T, int Q>
bool flanger<T, Q>::setParameter(int32_t id, float f, int32_t, bool)
{
    flangerPreset& s = this->m_state;
    qvxcChorusParams& a = s.stageA;
    qvxcChorusParams& b = s.stageB;
    const float rate = float(this->getSampleRate());
    switch (id) {
    case flangerIds::kOutputLevel: {
        s.outputLevel = f;
        const float dB = qvxSanitizedFloat(f) - 3.0f;
        // only a damaged record holds a level far above the range: no more
        // than +96 dB is applied, so the gain stays finite
        m_outputGain = dB == qvxSilenceDb ? T(0) : T(std::exp(double(std::min(dB, 96.0f)) / 8.656));
        return true;
    }
    case flangerIds::kDelay:
        a.delay = f;
        b.delay = f * kDelayRatio;
        for (int k = 0; k < 2; ++k) {
            m_stageA[k].setDelay(qvxSanitizedFloat(a.delay), rate);
            m_stageB[k].setDelay(qvxSanitizedFloat(b.delay), rate);
        }
        return true;
    case flangerIds::kMix:
        a.mix = f;
        for (auto& v : m_stageA)
            v.setMix(qvxSanitizedFloat(a.mix));
        return true;
    case flangerIds::kFeedback:
        // Stored at 0.9 of the knob: the knob's 10 is a feedback of 0.855.
        a.feedback = f * 0.9f;
        b.feedback = f * 0.9f * kFeedbackRatio;
        for (int k = 0; k < 2; ++k) {
            m_stageA[k].setFeedback(qvxSanitizedFloat(a.feedback));
            m_stageB[k].setFeedback(qvxSanitizedFloat(b.feedback));
        }
        return true;
    case flangerIds::kSpeed:
        // Stored at a fifth of the knob: its 10 runs the oscillator at 1.55 Hz.
        a.speed = f * 0.2f;
        b.speed = f * 0.2f * kSpeedRatio;
        for (int k = 0; k < 2; ++k) {
            m_stageA[k].setSpeed(qvxSanitizedFloat(a.speed));
            m_stageB[k].setSpeed(qvxSanitizedFloat(b.speed));
        }
        return true;
    case flangerIds::kDepth:
        a.depth = f;
        b.depth = f * kDepthRatio;
        for (int k = 0; k < 2; ++k) {
            m_stageA[k].setDepth(qvxSanitizedFloat(a.depth));
            m_stageB[k].setDepth(qvxSanitizedFloat(b.depth));
        }
        return true;
    case flangerIds::kStereoWidth:
        a.stereoWidth = f;
        for (auto& v : m_stageA)
            v.setStereoWidth(qvxSanitizedFloat(a.stereoWidth));
        return true;
    case flangerIds::kFilterColoring:
        a.coloring = f;
        for (auto& v : m_stageA)
            v.setColoring(qvxSanitizedFloat(a.coloring));
        return true;
    case flangerIds::kMix2:
        b.mix = f;
        for (auto& v : m_stageB)
            v.setMix(qvxSanitizedFloat(b.mix));
        return true;
    default:
        return false;
    }
}

template <typename T, int Q>
bool flanger<T, Q>::getParameter(int32_t id, float* f, int32_t*, bool*)
{
    const flangerPreset& s = this->m_state;
    const qvxcChorusParams& a = s.stageA;
    switch (id) {
    case flangerIds::kOutputLevel: *f = qvxSanitizedFloat(s.outputLevel); return true;
    case flangerIds::kDelay: *f = qvxSanitizedFloat(a.delay); return true;
    case flangerIds::kMix: *f = qvxSanitizedFloat(a.mix); return true;
    case flangerIds::kFeedback: *f = qvxSanitizedFloat(a.feedback) / 0.9f; return true;
    case flangerIds::kSpeed: *f = qvxSanitizedFloat(a.speed) * 5.0f; return true;
    case flangerIds::kDepth: *f = qvxSanitizedFloat(a.depth); return true;
    case flangerIds::kStereoWidth: *f = qvxSanitizedFloat(a.stereoWidth); return true;
    case flangerIds::kFilterColoring: *f = qvxSanitizedFloat(a.coloring); return true;
    case flangerIds::kMix2: *f = qvxSanitizedFloat(s.stageB.mix); return true;
    default: return false;
    }
}

template <typename T, int Q>
void flanger<T, Q>::OnPrepare()
{
    QVX_SCOPE(QVX_TNAME(Q, "flanger", "OnPrepare"));
    flangerPreset& s = this->m_state;
    this->setParameterFloat(flangerIds::kOutputLevel, qvxSanitizedFloat(s.outputLevel));
    const float rate = float(this->getSampleRate());
    const qvxcChorusParams a = withLineInReach(s.stageA);
    const qvxcChorusParams b = withLineInReach(s.stageB);
    for (int32_t k = 0; k < 2; ++k) {
        m_stageA[k].setup(rate, &a, k);
        m_stageB[k].setup(rate, &b, k);
    }
    m_outputFilter.clearHistory();
    m_outputFilter.setupLP(this->getSampleRate(), T(5500), T(0.5f));
}

template <typename T, int Q>
qvxcChorusParams flanger<T, Q>::withLineInReach(const qvxcChorusParams& stage)
{
    // The record keeps what it holds; the lines are built no longer than the
    // controls can reach, whatever a damaged or hostile record asks.
    qvxcChorusParams p = stage;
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

template class flanger<float, 0>;
template class flanger<double, 1>;
