// fx_02: a rack reverb with an echo in front. Each channel keeps its dry
// signal and mixes in its reverb: pre-delay, the channel's plain tap network
// and three colouring filters. A feedback echo, low-passed in its loop, feeds
// the reverb's input only; it is never heard dry.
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
#include "CorvaneTrion/params/ids/fx_02Ids.h"

#pragma pack(push, 4)
struct fx_02Preset {
    float lengthMs;                  // 0 .. 3000
    float amount;                    // wet share in percent
    float preDelayMs;
    qvxcGenfilterSettings colour[3]; // "Character 1" .. "Character 3"
    float echoFeedback;              // 0 .. 10
    float echoDb;
    float echoMs;
    qvxcGenfilterSettings echoFilter; // low pass in the echo loop
    uint8_t reserved[32];            // carried, never read
};
#pragma pack(pop)
QVX_RECORD_SIZE(fx_02Preset, 200);

template <typename T, int Q>
class fx_02 : public qvxcModuleCore<T, Q> {
public:
    explicit fx_02(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "fx_02"; }
    int32_t getCategory() override { return QVX_CATEGORY_EFFECTS; }
    int32_t getStateSize() override { return int32_t(sizeof(fx_02Preset)); }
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
    // Pre-delay, the echo loop and the reverberation down to -80 dB.
    int64_t getTailSamples() override;
    void OnResume() override;
    void OnRest() override;
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    // index: the character, 0 to 2.
    bool fillGenfilterPage(qvxTweakEntry* entry, int32_t index) override;

    const fx_02Preset& state() const { return m_state; }

    fx_02Preset m_state{};
    qvxcReverbchannel<T, Q> m_channel[2];
    qvxcGenfilter<T, Q> m_colour[3];     // from the record at each prepare
    qvxcGenfilter<T, Q> m_echoFilter;    // in the echo loop
    qvxcDelayline<T, Q> m_preDelay[2];   // empty until prepared
    qvxcDelayline<T, Q> m_echoLine[2];   // empty until prepared
    T m_echoState[2] = {T(0), T(0)};     // the echo's last filtered output x feedback
    T m_echoGain = T(0);
    T m_echoFeedback = T(0);
    T m_wet = T(0);
    T m_dry = T(1);
    // Both shares as the blocks move them.
    qvxcFollowed<T, qvxRampShape::line> m_wetFollow{m_wet};
    qvxcFollowed<T, qvxRampShape::line> m_dryFollow{m_dry};
    // The reverb length sets every tap's feedback: moved through the block.
    qvxKnobReplay m_knobReplay;
    bool m_prepared = false; // taps, lines and rate exist
};

void fx_02_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class fx_02<float, 0>;
extern template class fx_02<double, 1>;
