// power_03: the LTP power section with two 12AX7 halves in the phase
// inverter, KT66 output pentodes on a stiff tube rectifier and a presence
// network in the feedback loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/poweramps/ltpPowerModule.h"
#include "CorvaneTrion/params/ids/power_03Ids.h"
#include "engine/core/qvxEngineTypes.h"

#pragma pack(push, 4)
struct power_03Preset {
    float drive;  // 0..10 (kDrive)
    qvxcTubeParams positiveInput;
    qvxcTubeParams negativeInput;
    qvxcTubeParams outputStage;
    qvxcPowerSupplyParams powerSupply;
    float presence;     // 0..10 (kPresence, kAmpPresence)
    float outputLevel;  // dB (kOutputLevel, kOutputAdjust)
    qvxcTransformerParams transformer;
    uint8_t transformerTail[52];  // carried, never written
    float feedback;               // NFB amount; negative = inverted
    uint8_t feedbackTail[64];
};
#pragma pack(pop)
QVX_RECORD_SIZE(power_03Preset, 776);
static_assert(offsetof(power_03Preset, positiveInput) == 4 && offsetof(power_03Preset, outputStage) == 364 &&
              offsetof(power_03Preset, powerSupply) == 544 && offsetof(power_03Preset, presence) == 624 &&
              offsetof(power_03Preset, outputLevel) == 628 && offsetof(power_03Preset, transformer) == 632 &&
              offsetof(power_03Preset, feedback) == 708);

template <typename T, int Q>
class power_03 : public ltpPowerModule<T, Q, power_03Preset, &power_03Preset::drive> {
public:
    explicit power_03(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "power_03"; }
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);

protected:
    void writeDefaults() override;
    void applyDrive(float drive) override;
};

void power_03_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class power_03<float, 0>;
extern template class power_03<double, 1>;
