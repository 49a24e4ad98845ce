// pre_04: input triode, "Tweed bass" tone stack, a pad, a gain pot with a
// bright capacitor and a second triode. The deep switch (kDeepSwitch) selects the
// tone stack's alternate part values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/preamps/tweedPreamp.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/pre_04Ids.h"

#pragma pack(push, 4)
struct pre_04Preset {
    float gain;                     // gain knob 0..10 (kGain1)
    qvxcTubeParams inputStage;      // "Input stage"
    qvxcTubeParams triodeStage;     // "Triode"
    qvxcTonestackParams tonestack;  // kBass .. kTreble, kAmpBass .. kAmpTreble
    float outputLevel;              // dB (kOutputLevel, kPreampOutputLevel)
    int32_t deepSwitch;             // switch: deep (kDeepSwitch), drives the tone stack's alternate values
    uint8_t reserved[128];
};
#pragma pack(pop)
QVX_RECORD_SIZE(pre_04Preset, 648);
static_assert(offsetof(pre_04Preset, inputStage) == 4);
static_assert(offsetof(pre_04Preset, triodeStage) == 184);
static_assert(offsetof(pre_04Preset, tonestack) == 364);
static_assert(offsetof(pre_04Preset, outputLevel) == 512);
static_assert(offsetof(pre_04Preset, deepSwitch) == 516);
static_assert(offsetof(pre_04Preset, reserved) == 520);

template <typename T, int Q>
class pre_04 : public tweedPreamp<T, Q, pre_04Preset> {
public:
    explicit pre_04(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "pre_04"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override { Preamp::OnRest(); }
    bool setParameter(int32_t id, float value, int32_t intValue, bool boolValue) override;
    bool getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue) override;
    void OnPrepare() override;
    int32_t fillTweakDialog(qvxTweakBoard* board) override;

    using Preamp = tweedPreamp<T, Q, pre_04Preset>;
    using Preamp::m_tonestack, Preamp::m_gainPot;

protected:
    void writeDefaults() override;
    void processChannel(T* samples, int32_t count, int c) override;
    // processChannel's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void channelLoop(T* samples, int32_t count, int c);

private:
    static int32_t& deepWord(pre_04Preset& s, int32_t) { return s.deepSwitch; }
    void deepChanged(int32_t);

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

extern template class pre_04<float, 0>;
extern template class pre_04<double, 1>;
