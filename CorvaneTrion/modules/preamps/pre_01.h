// pre_01: a three-triode preamp between a pre-shape and a post filter, with a
// gain pot behind the first triode and a "British" tone stack behind the
// last. Turning the gain up lowers the output level by as many dB.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/preamps/qvxcGenericPreamp.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/pre_01Ids.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/filters/qvxcGenfilter.h"

#pragma pack(push, 4)
struct pre_01Preset {
    float gain;                              // gain knob 0..10 (kGain)
    float outputLevel;                       // dB (kOutputLevel, kPreampOutputLevel)
    qvxcGenfilterSettings preShapeSettings;  // "Pre-shape filter"
    qvxcGenfilterSettings postSettings;      // "Post filter"
    qvxcTonestackParams tonestackParams;     // kBass .. kTreble, kAmpBass .. kAmpTreble
    qvxcTubeParams triode1Params;
    qvxcTubeParams triode2Params;
    qvxcTubeParams triode3Params;
    uint8_t reserved[64];
};
#pragma pack(pop)
QVX_RECORD_SIZE(pre_01Preset, 832);
static_assert(offsetof(pre_01Preset, preShapeSettings) == 8);
static_assert(offsetof(pre_01Preset, postSettings) == 44);
static_assert(offsetof(pre_01Preset, tonestackParams) == 80);
static_assert(offsetof(pre_01Preset, triode1Params) == 228);
static_assert(offsetof(pre_01Preset, triode2Params) == 408);
static_assert(offsetof(pre_01Preset, triode3Params) == 588);
static_assert(offsetof(pre_01Preset, reserved) == 768);

template <typename T, int Q>
class pre_01 : public qvxcGenericPreamp<T, Q, pre_01Preset> {
public:
    explicit pre_01(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "pre_01"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override { qvxRest(m_preShape, m_post, m_tonestack, m_triode1, m_triode2, m_triode3, m_gainPot); }
    bool setParameter(int32_t id, float value, int32_t intValue, bool boolValue) override;
    bool getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue) override;
    void OnPrepare() override;
    int32_t fillTweakDialog(qvxTweakBoard* board) override;

    qvxcGenfilter<T, Q> m_preShape;  // biquad before the first triode
    qvxcGenfilter<T, Q> m_post;      // biquad behind the tone stack
    qvxcTonestack<T, Q> m_tonestack;
    qvxcTube3<T, Q> m_triode1;
    qvxcTube3<T, Q> m_triode2;
    qvxcTube3<T, Q> m_triode3;
    qvxcSignalSplit<T, Q> m_gainPot;  // 1 MOhm log pot, 100 pF across it
    T m_outputGain = T(0);            // linear gain of (outputLevel - 32 - gain) dB

    // The gain pot's position, the tone knobs and the output gain as the
    // blocks move them.
    qvxPotToneRamps<T, Q> m_ramps{m_gainPot, m_tonestack, m_outputGain};

protected:
    void writeDefaults() override;
    void processChannel(T* samples, int32_t count, int c) override;
    bool beginRamps(int32_t count) override { return m_ramps.begin(count); }
    void deriveRamps(int32_t last) override { m_ramps.derive(last); }
    void endRamps() override { m_ramps.end(); }
    // processChannel's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void channelLoop(T* samples, int32_t count, int c);

private:
    static float& gainWord(pre_01Preset& s, int32_t) { return s.gain; }
    static float& levelWord(pre_01Preset& s, int32_t) { return s.outputLevel; }
    void toneStackChanged(int32_t k) { qvxToneKnobCopied(m_tonestack, this->m_state.tonestackParams, k); }
    void gainChanged(int32_t);
    void levelChanged(int32_t);

    static const std::array<qvxBinding<pre_01, pre_01Preset>, 5> kBindings;
};

extern template class pre_01<float, 0>;
extern template class pre_01<double, 1>;
