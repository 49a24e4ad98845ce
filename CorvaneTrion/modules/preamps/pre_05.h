// pre_05: input triode, "Tweed guitar" tone stack, a pad, a gain pot whose
// bright capacitor the bright switch (kBrightSwitch) takes in or out, and a second
// triode.
#pragma once

#include <cstddef>
#include <cstdint>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/preamps/tweedPreamp.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/pre_05Ids.h"

#pragma pack(push, 4)
struct pre_05Preset {
    float gain;                     // gain knob 0..10 (kGain1)
    qvxcTubeParams inputStage;      // "Input stage"
    qvxcTubeParams triodeStage;     // "Triode"
    qvxcTonestackParams tonestack;  // kBass .. kTreble, kAmpBass .. kAmpTreble
    float outputLevel;              // dB (kOutputLevel, kPreampOutputLevel)
    int32_t brightSwitch;           // switch: bright capacitor in (kBrightSwitch)
    uint8_t reserved[128];
};
#pragma pack(pop)
QVX_RECORD_SIZE(pre_05Preset, 648);
static_assert(offsetof(pre_05Preset, inputStage) == 4);
static_assert(offsetof(pre_05Preset, triodeStage) == 184);
static_assert(offsetof(pre_05Preset, tonestack) == 364);
static_assert(offsetof(pre_05Preset, outputLevel) == 512);
static_assert(offsetof(pre_05Preset, brightSwitch) == 516);
static_assert(offsetof(pre_05Preset, reserved) == 520);

template <typename T, int Q>
class pre_05 : public tweedPreamp<T, Q, pre_05Preset> {
public:
    explicit pre_05(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "pre_05"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override { Preamp::OnRest(); }
    bool setParameter(int32_t id, float value, int32_t intValue, bool boolValue) override;
    bool getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue) override;
    void OnPrepare() override;
    // A loaded record's switch reaches the next block without a prepare.
    int32_t OnSetPreset(const uint8_t* data, int32_t length) override;

    using Preamp = tweedPreamp<T, Q, pre_05Preset>;
    using Preamp::m_tonestack, Preamp::m_gainPot;
    bool m_bright = false;  // brightSwitch == 2006, read per sample

protected:
    void writeDefaults() override;
    void processChannel(T* samples, int32_t count, int c) override;
    // processChannel's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void channelLoop(T* samples, int32_t count, int c);

private:
    static int32_t& brightWord(pre_05Preset& s, int32_t) { return s.brightSwitch; }
    void brightChanged(int32_t);

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

extern template class pre_05<float, 0>;
extern template class pre_05<double, 1>;
