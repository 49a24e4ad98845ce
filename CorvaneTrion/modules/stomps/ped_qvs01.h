// ped_qvs01: a tube distortion pedal. A voicing group, an input triode, two
// distortion triodes with low passes that follow the gain, a transformer
// driven by the muffler, the tone stack and a last voicing shelf; the dry
// input is subtracted, as the pedal's inverting output stage does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/parts/toneStackKnobs.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/ped_qvs01Ids.h"
#include "engine/core/qvxEngineTypes.h"
#include "engine/core/qvxcModuleCore.h"
#include "base/core/qvxRecordIO.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/circuit/qvxcTubeParams.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxKnobReplay.h"

#pragma pack(push, 4)
// Stored, never part of the sound: two floats, a word and 64 spare bytes.
struct ped_qvs01Reserved {
    float a;
    float b;
    int32_t c;
    uint8_t spare[64];
};
struct ped_qvs01Preset {
    qvxcGenfilterSettings reservedFilter0;
    float gain;  // knob 0..10 (kGain)
    qvxcGenfilterSettings reservedFilter1;
    qvxcGenfilterSettings reservedFilter2;
    qvxcGenfilterSettings postFilter;  // "Post filter" page only
    qvxcTonestackParams tonestack;     // kBass, kMid, kTreble
    float out;                         // output level, dB (kLevel)
    ped_qvs01Reserved reservedA;
    ped_qvs01Reserved reservedB;
    float muffler;                    // kMuffler
    float cool;                       // kCool
    qvxcTubeParams inputStage;        // "Input stage tube"
    qvxcTubeParams firstDistortion;   // "Distortion stage tube"
    qvxcTubeParams secondDistortion;  // "Distortion stage tube"
    ped_qvs01Reserved reservedC;
    float mix;  // percent wet (kMix)
    uint8_t reserved[64];
};
#pragma pack(pop)
QVX_RECORD_SIZE(ped_qvs01Reserved, 76);
QVX_RECORD_SIZE(ped_qvs01Preset, 1144);
static_assert(offsetof(ped_qvs01Preset, postFilter) == 112 && offsetof(ped_qvs01Preset, tonestack) == 148 &&
              offsetof(ped_qvs01Preset, out) == 296 && offsetof(ped_qvs01Preset, muffler) == 452 &&
              offsetof(ped_qvs01Preset, inputStage) == 460 && offsetof(ped_qvs01Preset, firstDistortion) == 640 &&
              offsetof(ped_qvs01Preset, secondDistortion) == 820 && offsetof(ped_qvs01Preset, mix) == 1076);

template <typename T, int Q>
class ped_qvs01 : public qvxcModuleCore<T, Q> {
public:
    explicit ped_qvs01(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "ped_qvs01"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_tonestack, m_postFilter, m_inputLowPass, m_interstageLowPass, m_outputLowPass, m_tube, m_coolPeak,
                m_coolShelf850, m_coolShelf2500, m_transformer);
    }
    int32_t getCategory() override { return QVX_CATEGORY_STOMP_BOXES; }
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    int32_t getDefaultProcessChannels() override { return 1; }
    int32_t getStateSize() override { return int32_t(sizeof(ped_qvs01Preset)); }
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override;
    uint8_t* OnGetPreset() override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    const ped_qvs01Preset& state() const { return m_state; }

    T m_preGain = T(0);                       // gain x 0.1, into the first distortion stage
    T m_outputLevel = T(0);                   // exp((out - 20) / 8.656)
    qvxcTonestack<T, Q> m_tonestack;          // model 3 by default
    ped_qvs01Preset m_state{};                // the stored settings
    qvxcGenfilter<T, Q> m_postFilter;         // the tweak page's filter; not in the sound
    qvxcGenfilter<T, Q> m_inputLowPass;       // 8500 - 250 gain Hz
    qvxcGenfilter<T, Q> m_interstageLowPass;  // 5000 Hz
    qvxcGenfilter<T, Q> m_outputLowPass;      // 8500 - 250 gain Hz
    qvxcTube3<T, Q> m_tube[3];                // input stage, two distortion stages
    T m_wet = T(0);                           // mix x 0.01
    T m_dry = T(0);                           // 1 - mix x 0.01
    qvxcGenfilter<T, Q> m_coolPeak;           // 550 Hz: +1.5 cool dB, output -cool dB
    qvxcGenfilter<T, Q> m_coolShelf850;       // +0.5 cool dB
    qvxcGenfilter<T, Q> m_coolShelf2500;      // -0.25 cool dB
    qvxcTransformer<T, Q> m_transformer;      // matching 1, not stored
    T m_mufflerGain = T(1);                   // (muffler + 1) x 0.1, into the transformer
    T m_mufflerGainInverse = T(1);            // and back out of it

private:
    // Derive steps of the table's rows.
    void gainChanged(int32_t);
    void levelChanged(int32_t);
    void toneStackChanged(int32_t knob) { qvxToneKnobSent(m_tonestack, m_state.tonestack, knob); }
    void mixChanged(int32_t);
    void mufflerChanged(int32_t);
    void coolChanged(int32_t);

    static float& gainWord(ped_qvs01Preset& s, int32_t) { return s.gain; }
    static float& levelWord(ped_qvs01Preset& s, int32_t) { return s.out; }
    static float& toneKnobWord(ped_qvs01Preset& s, int32_t knob) { return qvxToneKnobWord(s.tonestack, knob); }
    static float& mixWord(ped_qvs01Preset& s, int32_t) { return s.mix; }
    static float& mufflerWord(ped_qvs01Preset& s, int32_t) { return s.muffler; }
    static float& coolWord(ped_qvs01Preset& s, int32_t) { return s.cool; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)

    qvxKnobReplay m_knobReplay;  // knobs whose setters derive filters, moved in sub-blocks
    int32_t m_rampStart = 0;     // where the sub-block run works on starts in the block
    // The gains run reads, as the blocks move them.
    qvxcFollowed<T, qvxRampShape::ratio> m_driveFollow{m_preGain};
    qvxcFollowed<T, qvxRampShape::ratio> m_levelFollow{m_outputLevel};
    qvxcFollowed<T, qvxRampShape::line> m_wetFollow{m_wet};
    qvxcFollowed<T, qvxRampShape::line> m_dryFollow{m_dry};
    void run(T* x, int32_t n, int c);
};

void ped_qvs01_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class ped_qvs01<float, 0>;
extern template class ped_qvs01<double, 1>;
