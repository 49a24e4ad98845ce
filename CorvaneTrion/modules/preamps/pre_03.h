// pre_03: two input channels playing at once behind a common input shelf.
// Channel I is a triode, a low shelf and its volume; channel II a triode, its
// volume and a tremolo. Their sum drives a third triode and the
// "BluesMaker '62" tone stack; the output level makes up for the louder
// channel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/preamps/qvxcGenericPreamp.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/pre_03Ids.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/filters/qvxcBlockRamp.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/modulation/qvxcTremolo.h"

#pragma pack(push, 4)
struct pre_03Preset {
    float channel1Gain;             // channel I volume 0..10 (kGain1)
    float channel2Gain;             // channel II volume 0..10 (kGain2)
    qvxcTubeParams channel2Stage;   // "Input stage (Channel II)"
    qvxcTubeParams channel1Stage;   // "Input stage (Channel I)"
    qvxcTubeParams triodeStage;     // "Triode"
    qvxcTonestackParams tonestack;  // kBass .. kTreble, kAmpBass .. kAmpTreble
    float outputLevel;              // dB (kOutputLevel, kPreampOutputLevel)
    qvxcTremoloParams tremolo;      // speed (kTremoloSpeed), depth (kTremoloDepth)
    uint8_t reserved[64];
};
#pragma pack(pop)
QVX_RECORD_SIZE(pre_03Preset, 804);
static_assert(offsetof(pre_03Preset, channel2Stage) == 8);
static_assert(offsetof(pre_03Preset, channel1Stage) == 188);
static_assert(offsetof(pre_03Preset, triodeStage) == 368);
static_assert(offsetof(pre_03Preset, tonestack) == 548);
static_assert(offsetof(pre_03Preset, outputLevel) == 696);
static_assert(offsetof(pre_03Preset, tremolo) == 700);
static_assert(offsetof(pre_03Preset, reserved) == 740);

template <typename T, int Q>
class pre_03 : public qvxcGenericPreamp<T, Q, pre_03Preset> {
public:
    explicit pre_03(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "pre_03"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_tonestack, m_channel2Stage, m_channel1Stage, m_triode, m_volume1, m_volume2, m_tremolo,
                m_channel1Shelf, m_inputShelf);
    }
    bool setParameter(int32_t id, float value, int32_t intValue, bool boolValue) override;
    bool getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue) override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    int32_t fillTweakDialog(qvxTweakBoard* board) override;

    qvxcTonestack<T, Q> m_tonestack;
    qvxcTube3<T, Q> m_channel2Stage;
    qvxcTube3<T, Q> m_channel1Stage;
    qvxcTube3<T, Q> m_triode;
    qvxcSignalSplit<T, Q> m_volume1;
    qvxcSignalSplit<T, Q> m_volume2;
    T m_outputGain = T(0);  // (outputLevel - 32 - louder channel / 2) dB
    // The volumes' positions, the tremolo's depth and the output gain as the
    // blocks move them.
    qvxcBlockRamp<T> m_volume1Ramp, m_volume2Ramp, m_depthRamp;
    qvxcBlockRamp<T, qvxRampShape::ratio> m_outputRamp;
    qvxToneRamps<T, Q> m_toneRamps;
    qvxcTremolo<T, Q> m_tremolo;          // channel II, its plain form only
    qvxcGenfilter<T, Q> m_channel1Shelf;  // first-order low shelf
    qvxcGenfilter<T, Q> m_inputShelf;     // biquad high shelf

protected:
    void writeDefaults() override;
    void processChannel(T* samples, int32_t count, int c) override;
    bool beginRamps(int32_t count) override;
    void deriveRamps(int32_t last) override;
    void endRamps() override;
    // processChannel's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void channelLoop(T* samples, int32_t count, int c);
    void designChannel1Shelf();

private:
    static float& levelWord(pre_03Preset& s, int32_t) { return s.outputLevel; }
    static float& volume1Word(pre_03Preset& s, int32_t) { return s.channel1Gain; }
    static float& volume2Word(pre_03Preset& s, int32_t) { return s.channel2Gain; }
    static float& depthWord(pre_03Preset& s, int32_t) { return s.tremolo.depth; }
    static float& speedWord(pre_03Preset& s, int32_t) { return s.tremolo.rateHz; }
    void toneStackChanged(int32_t k) { qvxToneKnobCopied(m_tonestack, this->m_state.tonestack, k); }
    void levelChanged(int32_t);
    void volume1Changed(int32_t);
    void volume2Changed(int32_t);
    void depthChanged(int32_t);
    void speedChanged(int32_t);

    static const std::array<qvxBinding<pre_03, pre_03Preset>, 8> kBindings;
};

extern template class pre_03<float, 0>;
extern template class pre_03<double, 1>;
