// pre_02: an input triode feeding two paths mixed again before the "Tweed
// guitar" tone stack: a clean path through two 12AT7 stages and a drive path
// through a biased two-diode clipper. "Gain type 1" sets how much enters the
// clean path, "Gain type 2" the drive path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/preamps/qvxcGenericPreamp.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/pre_02Ids.h"
#include "dsp/circuit/qvxcDiode.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/filters/qvxcBlockRamp.h"
#include "dsp/filters/qvxcGenfilter.h"

#pragma pack(push, 4)
struct pre_02Preset {
    float cleanKnob;                    // "Gain type 1" 0..10 (kGain1)
    float driveKnob;                    // "Gain type 2" 0..10 (kGain2)
    float outputLevel;                  // dB (kOutputLevel, kPreampOutputLevel)
    qvxcTonestackParams tonestack;      // kBass .. kTreble, kAmpBass .. kAmpTreble
    qvxcTubeParams tube0;               // "Input stage"
    qvxcTubeParams tube1;               // clean path's first "Gain stage"
    qvxcTubeParams tube2;               // clean path's second "Gain stage"
    qvxcTubeParams spareTube[2];        // stored, never read
    qvxcGenfilterSettings gf0Settings;  // clean path's pre-shape high pass
    qvxcGenfilterSettings gf3Settings;  // drive path's pre-shape high pass
    qvxcGenfilterSettings gf5Settings;  // prepared, never run
    qvxcGenfilterSettings gf1Settings;  // clean path's closing low pass
    qvxcGenfilterSettings gf2Settings;  // drive path's closing low pass
    qvxcGenfilterSettings gf4Settings;  // low shelf behind the diodes
    uint8_t reserved[128];
};
#pragma pack(pop)
QVX_RECORD_SIZE(pre_02Preset, 1404);
static_assert(offsetof(pre_02Preset, outputLevel) == 8);
static_assert(offsetof(pre_02Preset, tonestack) == 12);
static_assert(offsetof(pre_02Preset, tube0) == 160);
static_assert(offsetof(pre_02Preset, tube1) == 340);
static_assert(offsetof(pre_02Preset, tube2) == 520);
static_assert(offsetof(pre_02Preset, spareTube) == 700);
static_assert(offsetof(pre_02Preset, gf0Settings) == 1060);
static_assert(offsetof(pre_02Preset, gf3Settings) == 1096);
static_assert(offsetof(pre_02Preset, gf5Settings) == 1132);
static_assert(offsetof(pre_02Preset, gf1Settings) == 1168);
static_assert(offsetof(pre_02Preset, gf2Settings) == 1204);
static_assert(offsetof(pre_02Preset, gf4Settings) == 1240);
static_assert(offsetof(pre_02Preset, reserved) == 1276);

template <typename T, int Q>
class pre_02 : public qvxcGenericPreamp<T, Q, pre_02Preset> {
public:
    explicit pre_02(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "pre_02"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_gf0, m_gf1, m_gf2, m_gf3, m_gf4, m_gf5, m_tube0, m_tube1, m_tube2, m_tonestack);
    }
    bool setParameter(int32_t id, float value, int32_t intValue, bool boolValue) override;
    bool getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue) override;
    void OnPrepare() override;
    int32_t fillTweakDialog(qvxTweakBoard* board) override;

    // The drive path's clipper: diode1 biased by 0.4 bends the two halves at
    // different levels, diode0 then limits both alike.
    T diodeStage(T b)
    {
        const T bias = T(0.4f);
        return m_diode0.processSymmetric(m_diode1.processSymmetric(b + bias) - bias);
    }

    qvxcGenfilter<T, Q> m_gf0;  // first-order high pass, clean path
    qvxcGenfilter<T, Q> m_gf1;  // low pass closing the clean path
    qvxcGenfilter<T, Q> m_gf2;  // low pass closing the drive path
    qvxcGenfilter<T, Q> m_gf3;  // high pass opening the drive path
    qvxcGenfilter<T, Q> m_gf4;  // low shelf behind the diodes
    qvxcGenfilter<T, Q> m_gf5;  // prepared from its record, never run
    qvxcTube3<T, Q> m_tube0;
    qvxcTube3<T, Q> m_tube1;
    qvxcTube3<T, Q> m_tube2;
    qvxcDiode<T, Q> m_diode0;  // type 7
    qvxcDiode<T, Q> m_diode1;  // type 6
    qvxcTonestack<T, Q> m_tonestack;
    T m_cleanGain = T(0);   // taper of the clean knob
    T m_driveGain = T(0);   // taper of the drive knob
    T m_outputGain = T(0);  // (outputLevel - 16 - (knobs) / 6) dB

    // The three gains as the blocks move them.
    qvxcBlockRamp<T, qvxRampShape::ratio> m_cleanRamp, m_driveRamp, m_outputRamp;
    qvxToneRamps<T, Q> m_toneRamps;

protected:
    void writeDefaults() override;
    void processChannel(T* samples, int32_t count, int c) override;
    bool beginRamps(int32_t count) override;
    void deriveRamps(int32_t last) override;
    void endRamps() override;
    // processChannel's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void channelLoop(T* samples, int32_t count, int c);

private:
    static float& levelWord(pre_02Preset& s, int32_t) { return s.outputLevel; }
    static float& cleanWord(pre_02Preset& s, int32_t) { return s.cleanKnob; }
    static float& driveWord(pre_02Preset& s, int32_t) { return s.driveKnob; }
    void toneStackChanged(int32_t k) { qvxToneKnobCopied(m_tonestack, this->m_state.tonestack, k); }
    void levelChanged(int32_t);
    void cleanChanged(int32_t);
    void driveChanged(int32_t);

    static const std::array<qvxBinding<pre_02, pre_02Preset>, 6> kBindings;
};

extern template class pre_02<float, 0>;
extern template class pre_02<double, 1>;
