// pre_08: four triodes with a gain pot behind the first, a bank of first-
// order voicing filters between the stages, the "Red" tone stack behind the
// last, a presence shelf (kPresence, kAmpPresence), all inside a signal input/output
// stage.
#pragma once

#include <cstddef>
#include <cstdint>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/preamps/fourTriodePreamp.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/pre_08Ids.h"

#pragma pack(push, 4)
struct pre_08Preset {
    float gain;                     // gain knob 0..10 (kGain1)
    qvxcTubeParams inputStage;      // "Input stage"
    qvxcTubeParams triodeStage1;    // "Triode"
    qvxcTubeParams triodeStage2;    // "Triode"
    qvxcTubeParams triodeStage3;    // "Triode"
    qvxcTonestackParams tonestack;  // kBass .. kTreble, kAmpBass .. kAmpTreble
    float presence;                 // presence knob 0..10 (kPresence, kAmpPresence)
    qvxcSignalIOParams signalIO;    // input and output shaping
    float outputLevel;              // dB (kOutputLevel, kPreampOutputLevel)
    uint8_t reserved[128];
};
#pragma pack(pop)
QVX_RECORD_SIZE(pre_08Preset, 1252);
static_assert(offsetof(pre_08Preset, inputStage) == 4);
static_assert(offsetof(pre_08Preset, triodeStage1) == 184);
static_assert(offsetof(pre_08Preset, triodeStage2) == 364);
static_assert(offsetof(pre_08Preset, triodeStage3) == 544);
static_assert(offsetof(pre_08Preset, tonestack) == 724);
static_assert(offsetof(pre_08Preset, presence) == 872);
static_assert(offsetof(pre_08Preset, signalIO) == 876);
static_assert(offsetof(pre_08Preset, outputLevel) == 1120);
static_assert(offsetof(pre_08Preset, reserved) == 1124);

template <typename T, int Q>
class pre_08 : public fourTriodePreamp<T, Q, pre_08Preset> {
public:
    explicit pre_08(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "pre_08"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        Preamp::OnRest();
        qvxRest(m_presence);
    }
    bool setParameter(int32_t id, float value, int32_t intValue, bool boolValue) override;
    bool getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue) override;
    void OnPrepare() override;

    using Preamp = fourTriodePreamp<T, Q, pre_08Preset>;
    using Preamp::m_io, Preamp::m_tonestack, Preamp::m_voicing, Preamp::m_master, Preamp::m_outputGain;
    qvxcGenfilter<T, Q> m_presence;       // high shelf the presence knob moves
    qvxcBlockRamp<float> m_presenceRamp;  // the knob as the blocks move it

protected:
    void writeDefaults() override;
    void processChannel(T* samples, int32_t count, int c) override;
    bool beginRamps(int32_t count) override;
    void deriveRamps(int32_t last) override;
    void endRamps() override;
    // processChannel's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void channelLoop(T* samples, int32_t count, int c);
    void setupVoicing() override;

private:
    static float& presenceWord(pre_08Preset& s, int32_t) { return s.presence; }
    void presenceChanged(int32_t);

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

extern template class pre_08<float, 0>;
extern template class pre_08<double, 1>;
