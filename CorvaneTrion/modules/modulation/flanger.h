// flanger: two modulated-delay stages in series, each a pair of chorus voices
// in the flanger form (ten times the delayed signal through a tone stack),
// then a 5500 Hz low pass and the output level. Stage A carries the controls;
// stage B follows them at fixed ratios: faster, shallower, shorter, its
// feedback in phase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/modulation/chorus.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/flangerIds.h"

#pragma pack(push, 4)
struct flangerPreset {
    qvxcChorusParams stageA;  // speed stored x 0.2, feedback x 0.9
    qvxcChorusParams stageB;  // derived from stage A when stored
    float outputLevel;        // dB
    uint8_t reserved708[16];
};
#pragma pack(pop)
QVX_RECORD_SIZE(flangerPreset, 724);

template <typename T, int Q>
class flanger : public qvxcModuleFrame<T, Q, flangerPreset> {
public:
    // Stage B against stage A.
    static constexpr float kSpeedRatio = 2.71f;
    static constexpr float kDepthRatio = 0.67f;
    static constexpr float kFeedbackRatio = -0.85f;
    static constexpr float kDelayRatio = 0.39f;
    // The longest delay line a stage gets, ms: the default record's, room
    // for the longest delay control (100 ms) and the deepest swing (2.3 ms).
    static constexpr float kLongestLineMs = 200.0f;

    explicit flanger(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "flanger"; }
    int32_t getCategory() override { return QVX_CATEGORY_STOMP_BOXES; }
    void OnPrepare() override;
    // Lets go of the stages' lines; the signal passes until the next prepare.
    void OnUnprepare() override;
    void OnRest() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    qvxcChorus<T, Q> m_stageA[2];  // voice i serves channel i
    qvxcChorus<T, Q> m_stageB[2];
    qvxcGenfilter<T, Q> m_outputFilter;  // 5500 Hz low pass, per channel
    T m_outputGain = T(0);               // exp((level - 3) / 8.656)

protected:
    void writeDefaults() override;

private:
    using Voice = qvxcChorus<T, Q>;

    // The stage's block as its voices are set up from it: the line's length
    // held to kLongestLineMs.
    static qvxcChorusParams withLineInReach(const qvxcChorusParams& stage);

    // Derive steps. A control both stages follow stores stage B's word from
    // stage A's at its ratio, then sets both stages' voices.
    void outputLevelChanged(int32_t);
    void delayChanged(int32_t);
    void feedbackChanged(int32_t) { setBothStages(&qvxcChorusParams::feedback, kFeedbackRatio, &Voice::setFeedback); }
    void speedChanged(int32_t) { setBothStages(&qvxcChorusParams::speed, kSpeedRatio, &Voice::setSpeed); }
    void depthChanged(int32_t) { setBothStages(&qvxcChorusParams::depth, kDepthRatio, &Voice::setDepth); }
    void mixChanged(int32_t) { setStage(m_stageA, &Voice::setMix, this->m_state.stageA.mix); }
    void stereoWidthChanged(int32_t) { setStage(m_stageA, &Voice::setStereoWidth, this->m_state.stageA.stereoWidth); }
    void coloringChanged(int32_t) { setStage(m_stageA, &Voice::setColoring, this->m_state.stageA.coloring); }
    void mix2Changed(int32_t) { setStage(m_stageB, &Voice::setMix, this->m_state.stageB.mix); }
    void setBothStages(float qvxcChorusParams::*word, float ratio, void (Voice::*set)(float));
    // A stage's two voices through one of their setters, with a word sanitised.
    static void setStage(Voice (&stage)[2], void (Voice::*set)(float), float word)
    {
        for (Voice& voice : stage)
            (voice.*set)(qvxSanitizedFloat(word));
    }

    static float& outputLevelWord(flangerPreset& s, int32_t) { return s.outputLevel; }
    static float& delayWord(flangerPreset& s, int32_t) { return s.stageA.delay; }
    static float& mixWord(flangerPreset& s, int32_t) { return s.stageA.mix; }
    static float& feedbackWord(flangerPreset& s, int32_t) { return s.stageA.feedback; }
    static float& speedWord(flangerPreset& s, int32_t) { return s.stageA.speed; }
    static float& depthWord(flangerPreset& s, int32_t) { return s.stageA.depth; }
    static float& stereoWidthWord(flangerPreset& s, int32_t) { return s.stageA.stereoWidth; }
    static float& coloringWord(flangerPreset& s, int32_t) { return s.stageA.coloring; }
    static float& mix2Word(flangerPreset& s, int32_t) { return s.stageB.mix; }
    // Stored at 0.9 of the knob: the knob's 10 is a feedback of 0.855.
    static float storedFeedback(float knob) { return knob * 0.9f; }
    static float feedbackKnob(float stored) { return stored / 0.9f; }
    // Stored at a fifth of the knob: its 10 runs the oscillator at 1.55 Hz.
    static float storedSpeed(float knob) { return knob * 0.2f; }
    static float speedKnob(float stored) { return stored * 5.0f; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void flanger_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class flanger<float, 0>;
extern template class flanger<double, 1>;
