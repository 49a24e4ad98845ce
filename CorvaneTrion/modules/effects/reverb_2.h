// reverb_2: a rack reverb whose tail a slow 1.2 Hz sweep detunes a little.
// Each channel keeps its dry signal and mixes in its reverb: pre-delay, the
// channel's modulated tap network, three colouring filters and a damping low
// pass.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/qvxEngineTypes.h"
#include "engine/core/qvxcModuleCore.h"
#include "base/core/qvxRecordIO.h"
#include "dsp/filters/qvxcDelayline.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/modulation/qvxcReverbchannel.h"
#include "dsp/filters/qvxKnobReplay.h"
#include "dsp/filters/qvxcBlockRamp.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/reverb_2Ids.h"

#pragma pack(push, 4)
struct reverb_2Preset {
    float lengthMs;                  // 0 .. 3000
    float amount;                    // wet share in percent
    float preDelayMs;
    qvxcGenfilterSettings colour[3]; // "Character 1" .. "Character 3"
    float depth;                     // 0 .. 10
    float damping;                   // 0 .. 10
    uint8_t reserved[32];            // carried, never read
};
#pragma pack(pop)
QVX_RECORD_SIZE(reverb_2Preset, 160);

template <typename T, int Q>
class reverb_2 : public qvxcModuleCore<T, Q> {
public:
    explicit reverb_2(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "reverb_2"; }
    int32_t getCategory() override { return QVX_CATEGORY_EFFECTS; }
    int32_t getStateSize() override { return int32_t(sizeof(reverb_2Preset)); }
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override;
    uint8_t* OnGetPreset() override;
    void OnPrepare() override;
    void OnUnprepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // count samples of process's block from sample from, in the build of the
    // sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    // Pre-delay and the reverberation down to -80 dB.
    int64_t getTailSamples() override;
    void OnResume() override;
    void OnRest() override;
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    // index: the character, 0 to 2.
    bool fillGenfilterPage(qvxTweakEntry* entry, int32_t index) override;

    const reverb_2Preset& state() const { return m_state; }

    reverb_2Preset m_state{};
    qvxcReverbchannel<T, Q> m_channel[2];
    qvxcGenfilter<T, Q> m_colour[3]; // from the record at each prepare
    qvxcGenfilter<T, Q> m_damping;   // low pass, 10 kHz .. 500 Hz
    qvxcDelayline<T, Q> m_preDelay[2]; // empty until prepared
    T m_wet = T(0);
    T m_dry = T(1);
    // Both shares as the blocks move them.
    qvxcFollowed<T, qvxRampShape::line> m_wetFollow{m_wet};
    qvxcFollowed<T, qvxRampShape::line> m_dryFollow{m_dry};
    // The reverb length sets every tap's feedback: moved through the block.
    qvxKnobReplay m_knobReplay;
    bool m_prepared = false; // taps, lines and rate exist

private:
    void setPreDelay(float ms);
    // The wet and dry gains from the stored amount, taken into its range.
    void setMix();
};

void reverb_2_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class reverb_2<float, 0>;
extern template class reverb_2<double, 1>;
