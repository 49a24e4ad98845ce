// power_05: the LTP power section with two 12AX7 halves in the phase
// inverter, EL34 output pentodes on a transparent supply, a master volume at
// the input and a presence network in the feedback loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/poweramps/ltpPowerModule.h"
#include "CorvaneTrion/params/ids/power_05Ids.h"
#include "engine/core/qvxEngineTypes.h"

#pragma pack(push, 4)
struct power_05Preset {
    float master;  // 0..10 (kMaster)
    qvxcTubeParams positiveInput;
    qvxcTubeParams negativeInput;
    qvxcTubeParams outputStage;
    float outputLevel;  // dB (kOutputLevel, kOutputAdjust)
    qvxcPowerSupplyParams powerSupply;
    qvxcTransformerParams transformer;
    uint8_t transformerTail[52];  // carried, never written
    uint8_t reserved704[12];
    float presence;  // 0..10 (kPresence, kAmpPresence); the defaults leave it alone
    uint8_t reserved720[132];
    float feedback;  // NFB amount; negative = inverted
    uint8_t feedbackTail[124];
};
#pragma pack(pop)
QVX_RECORD_SIZE(power_05Preset, 980);
static_assert(offsetof(power_05Preset, positiveInput) == 4 && offsetof(power_05Preset, outputStage) == 364 &&
              offsetof(power_05Preset, outputLevel) == 544 && offsetof(power_05Preset, powerSupply) == 548 &&
              offsetof(power_05Preset, transformer) == 628 && offsetof(power_05Preset, presence) == 716 &&
              offsetof(power_05Preset, feedback) == 852);

template <typename T, int Q>
class power_05 : public ltpPowerModule<T, Q, power_05Preset, &power_05Preset::master> {
public:
    explicit power_05(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "power_05"; }
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);

protected:
    void writeDefaults() override;
    void applyDrive(float master) override;
};

void power_05_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class power_05<float, 0>;
extern template class power_05<double, 1>;
