// flanger: two modulated-delay stages in series, each a pair of chorus voices
// in the flanger form (ten times the delayed signal through a tone stack),
// then a 5500 Hz low pass and the output level. Stage A carries the controls;
// stage B follows them at fixed ratios: faster, shallower, shorter, its
// feedback in phase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/modulation/chorus.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/flangerIds.h"

#pragma pack(push, 4)
struct flangerPreset {
    qvxcChorusParams stageA;   // speed stored x 0.2, feedback x 0.9
    qvxcChorusParams stageB;   // derived from stage A when stored
    float outputLevel;         // dB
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
    void OnRest() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    qvxcChorus<T, Q> m_stageA[2];          // voice i serves channel i
    qvxcChorus<T, Q> m_stageB[2];
    qvxcGenfilter<T, Q> m_outputFilter;    // 5500 Hz low pass, per channel
    T m_outputGain = T(0);                 // exp((level - 3) / 8.656)

protected:
    void writeDefaults() override;

private:
    // The stage's block as its voices are set up from it: the line's length
    // held to kLongestLineMs.
    static qvxcChorusParams withLineInReach(const qvxcChorusParams& stage);
};

void flanger_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class flanger<float, 0>;
extern template class flanger<double, 1>;
