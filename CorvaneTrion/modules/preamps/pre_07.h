// pre_07: four triodes with a gain pot behind the first, a bank of first-
// order voicing filters between the stages, the "Orange" tone stack behind
// the last, all inside a signal input/output stage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/preamps/fourTriodePreamp.h"
#include "CorvaneTrion/params/ids/pre_07Ids.h"

#pragma pack(push, 4)
struct pre_07Preset {
    float gain;                     // gain knob 0..10 (kGain1)
    qvxcTubeParams inputStage;      // "Input stage"
    qvxcTubeParams spareStage1;     // stored, never read
    qvxcTubeParams triodeStage1;    // "Triode"
    qvxcTubeParams spareStage2;     // stored, never read
    qvxcTubeParams triodeStage2;    // "Triode"
    qvxcTubeParams triodeStage3;    // "Triode"
    qvxcTubeParams spareStage3;     // stored, never read
    qvxcTonestackParams tonestack;  // kBass .. kTreble, kAmpBass .. kAmpTreble
    qvxcSignalIOParams signalIO;    // input and output shaping
    float outputLevel;              // dB (kOutputLevel, kPreampOutputLevel)
    uint8_t reserved[128];
};
#pragma pack(pop)
QVX_RECORD_SIZE(pre_07Preset, 1788);
static_assert(offsetof(pre_07Preset, inputStage) == 4);
static_assert(offsetof(pre_07Preset, triodeStage1) == 364);
static_assert(offsetof(pre_07Preset, triodeStage2) == 724);
static_assert(offsetof(pre_07Preset, triodeStage3) == 904);
static_assert(offsetof(pre_07Preset, tonestack) == 1264);
static_assert(offsetof(pre_07Preset, signalIO) == 1412);
static_assert(offsetof(pre_07Preset, outputLevel) == 1656);
static_assert(offsetof(pre_07Preset, reserved) == 1660);

template <typename T, int Q>
class pre_07 : public fourTriodePreamp<T, Q, pre_07Preset> {
public:
    explicit pre_07(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "pre_07"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override { Preamp::OnRest(); }
    void OnPrepare() override;

    using Preamp = fourTriodePreamp<T, Q, pre_07Preset>;
    using Preamp::m_io, Preamp::m_tonestack, Preamp::m_voicing, Preamp::m_master, Preamp::m_outputGain;

protected:
    void writeDefaults() override;
    void processChannel(T* samples, int32_t count, int c) override;
    // processChannel's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void channelLoop(T* samples, int32_t count, int c);
    void setupVoicing() override;
};

extern template class pre_07<float, 0>;
extern template class pre_07<double, 1>;
