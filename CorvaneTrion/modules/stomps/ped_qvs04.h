// ped_qvs04: a distortion pedal around a differentiator-integrator whose
// positive slopes a diode clips, with its output fed back to its input (by
// default inverted), then a diode pair that clips the two half-waves unlike
// each other, a low pass, the dry/wet mix and the output level, coupled out
// through a high pass far below the audio band.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "engine/core/qvxEngineTypes.h"
#include "engine/core/qvxcModuleCore.h"
#include "base/core/qvxRecordIO.h"
#include "dsp/circuit/qvxcDiode.h"
#include "dsp/filters/qvxcDiffint.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxKnobReplay.h"

// The parameter ids ped_qvs04 answers; its setters, its panel and its tests
// name them from here.
namespace ped_qvs04Ids {
inline constexpr int32_t kPreGain = CvxStockIds::kDistpedalGain;        // knob 0..10
inline constexpr int32_t kPostGain = CvxStockIds::kDistpedalGain2;      // knob 0..10
inline constexpr int32_t kLevel = CvxStockIds::kDistpedalOutputVolume;  // output level, dB
inline constexpr int32_t kMix = CvxStockIds::kDistpedalMix;             // percent wet
inline constexpr int32_t kFeedback = CvxStockIds::kSignedFeedback;      // factor, -1..1
}  // namespace ped_qvs04Ids

#pragma pack(push, 4)
struct ped_qvs04Preset {
    float preGain;          // knob 0..10 (kPreGain)
    float postGain;         // knob 0..10 (kPostGain)
    float mix;              // percent wet (kMix)
    float level;            // output level, dB (kLevel)
    float feedback;         // factor, -1..1 (kFeedback)
    uint8_t reserved[128];  // carried, never read
};
#pragma pack(pop)
QVX_RECORD_SIZE(ped_qvs04Preset, 148);

template <typename T, int Q>
class ped_qvs04 : public qvxcModuleCore<T, Q> {
public:
    explicit ped_qvs04(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "ped_qvs04"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_diffint, m_inputHighPass, m_outputLowPass, m_outputCoupling);
        std::fill(std::begin(m_feedbackMemory), std::end(m_feedbackMemory), T(0));
    }
    int32_t getCategory() override { return QVX_CATEGORY_STOMP_BOXES; }
    int32_t getDefaultProcessChannels() override { return 1; }
    int32_t getStateSize() override { return int32_t(sizeof(ped_qvs04Preset)); }
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override;
    uint8_t* OnGetPreset() override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    const ped_qvs04Preset& state() const { return m_state; }

    ped_qvs04Preset m_state{};        // the stored settings
    T m_levelGain = T(0);             // level, compensated for the two gains
    qvxcDiode<T, Q> m_diodeA;         // positive half behind the post gain (type 9)
    qvxcDiode<T, Q> m_diodeB;         // the other half, inverted (type 9)
    qvxcDiode<T, Q> m_diodeC;         // positive slopes inside the loop (type 1)
    qvxcDiffint<T, Q> m_diffint;      // input low pass, slope, leaky sum, output high pass
    T m_preGain = T(0);               // 0.1 x pre gain
    T m_postGain = T(0);              // 0.1 x post gain
    T m_wetGain = T(0);               // mix x 0.01
    T m_dryGain = T(0);               // 1 - mix x 0.01
    qvxcGenfilter<T, Q> m_inputHighPass;   // 72 Hz
    qvxcGenfilter<T, Q> m_outputLowPass;   // 2300 Hz
    // The two diodes clip the halves unlike each other, so the mix carries DC
    // that would thump at every note and at bypass; a pedal's output is
    // coupled through a capacitor, and this is it.
    qvxcGenfilter<T, Q> m_outputCoupling;  // kOutputCouplingHz
    static constexpr float kOutputCouplingHz = 2.0f;
    T m_feedback = T(0);              // loop factor
    T m_feedbackMemory[2] = {};       // the loop's value for the next sample, per channel

private:
    int32_t m_rampStart = 0;      // where the sub-block run works on starts in the block
    // The gains run reads, as the blocks move them.
    qvxcFollowed<T, qvxRampShape::ratio> m_preFollow{m_preGain};
    qvxcFollowed<T, qvxRampShape::ratio> m_postFollow{m_postGain};
    qvxcFollowed<T, qvxRampShape::ratio> m_levelFollow{m_levelGain};
    qvxcFollowed<T, qvxRampShape::line> m_wetFollow{m_wetGain};
    qvxcFollowed<T, qvxRampShape::line> m_dryFollow{m_dryGain};
    void run(T* x, int32_t n, int c);
};

void ped_qvs04_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class ped_qvs04<float, 0>;
extern template class ped_qvs04<double, 1>;
