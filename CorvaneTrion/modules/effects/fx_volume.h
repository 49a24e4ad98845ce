// fx_volume: stereo colouring, an enhancer and an ambience reverb in series
// on each channel, then mixed with the untouched input. The colouring stages
// are phasers held still at a different point of their sweep on each
// channel; the enhancer lets the low part of the signal trail the high part
// by a few milliseconds.
#pragma once

#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/fx_volumeIds.h"
#include "engine/core/qvxEngineTypes.h"
#include "engine/core/qvxcModuleCore.h"
#include "base/core/qvxRecordIO.h"
#include "dsp/filters/qvxcDelayline.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/modulation/qvxcPhaser.h"
#include "dsp/modulation/qvxcReverbchannel.h"
#include "dsp/filters/qvxKnobReplay.h"
#include "dsp/filters/qvxcBlockRamp.h"

#pragma pack(push, 4)
struct fx_volumePreset {
    float depth[2];                      // colouring stages, 0 .. 10
    qvxcGenfilterSettings colouring[2];  // their band gains set by the colouring amounts
    float enhancerHz;
    float enhancerMs;
    float lengthMs;
    float amount;                       // 0 .. 100
    qvxcGenfilterSettings ambience[3];  // tone of the reverb
    float dryShare;                     // stored as 100 - mix
    uint8_t reserved[124];              // carried, never read
};
#pragma pack(pop)
QVX_RECORD_SIZE(fx_volumePreset, 332);

template <typename T, int Q>
class fx_volume : public qvxcModuleCore<T, Q> {
public:
    explicit fx_volume(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "fx_volume"; }
    int32_t getCategory() override { return QVX_CATEGORY_EFFECTS; }
    int32_t getStateSize() override { return int32_t(sizeof(fx_volumePreset)); }
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override;
    uint8_t* OnGetPreset() override;
    void OnPrepare() override;
    // Lets go of the enhancer's lines and the reverb's taps; the module
    // passes its input until the next prepare.
    void OnUnprepare() override;
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // count samples of process's block from sample from, in the build of the
    // sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    // The enhancer's line and, while the reverb is mixed in, its ring.
    int64_t getTailSamples() override;

    const fx_volumePreset& state() const { return m_state; }

    // The sweep points each channel's stages are held at, in radians.
    static constexpr T kPhase[2] = {T(2.35), T(3.95)};

    qvxcPhaser<T, Q> m_stage[2];
    qvxcDelayline<T, Q> m_enhancerLine[2];  // 100 ms; empty until prepared
    qvxcGenfilter<T, Q> m_enhancerHighPass;
    qvxcReverbchannel<T, Q> m_channel[2];
    qvxcGenfilter<T, Q> m_ambience[3];
    T m_amount = T(0);                                             // share of the reverb path, 0 .. 1
    qvxcFollowed<T, qvxRampShape::line> m_amountFollow{m_amount};  // as the blocks move it
    // The reverb length sets every tap's feedback: moved through the block.
    qvxKnobReplay m_knobReplay;
    fx_volumePreset m_state{};
    T m_wet = T(1);
    T m_dry = T(0);
    bool m_prepared = false;

private:
    void stageDepthChanged(int32_t stage);
    void colouringChanged(int32_t stage);
    void enhancerFrequencyChanged(int32_t);
    void enhancerDelayChanged(int32_t);
    void mixChanged(int32_t);
    void lengthChanged(int32_t);
    void amountChanged(int32_t);

    static float& depthWord(fx_volumePreset& s, int32_t stage) { return s.depth[stage]; }
    static float& colouringWord(fx_volumePreset& s, int32_t stage) { return s.colouring[stage].bandGainDb; }
    static float& enhancerFrequencyWord(fx_volumePreset& s, int32_t) { return s.enhancerHz; }
    static float& enhancerDelayWord(fx_volumePreset& s, int32_t) { return s.enhancerMs; }
    static float& dryShareWord(fx_volumePreset& s, int32_t) { return s.dryShare; }
    static float& lengthWord(fx_volumePreset& s, int32_t) { return s.lengthMs; }
    static float& amountWord(fx_volumePreset& s, int32_t) { return s.amount; }
    // The mix is stored as the dry share: each is 100 less the other.
    static float otherShare(float percent) { return 100.0f - percent; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void fx_volume_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class fx_volume<float, 0>;
extern template class fx_volume<double, 1>;
