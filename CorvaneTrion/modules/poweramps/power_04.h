// power_04: the LTP power section with two 12AT7 halves in the phase
// inverter and 6L6 output pentodes on a stiff tube rectifier; the feedback
// enters the pair unshaped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/poweramps/ltpPowerModule.h"
#include "CorvaneTrion/params/ids/power_04Ids.h"
#include "engine/core/qvxEngineTypes.h"

#pragma pack(push, 4)
struct power_04Preset {
    float drive;  // 0..10 (kDrive)
    qvxcTubeParams positiveInput;
    qvxcTubeParams negativeInput;
    qvxcTubeParams outputStage;
    float outputLevel;  // dB (kOutputLevel, kOutputAdjust)
    qvxcTransformerParams transformer;
    uint8_t transformerTail[52];  // carried, never written
    qvxcPowerSupplyParams powerSupply;
    float feedback;  // NFB amount; negative = inverted
    uint8_t feedbackTail[128];
};
#pragma pack(pop)
QVX_RECORD_SIZE(power_04Preset, 836);
static_assert(offsetof(power_04Preset, positiveInput) == 4 && offsetof(power_04Preset, outputStage) == 364 &&
              offsetof(power_04Preset, outputLevel) == 544 && offsetof(power_04Preset, transformer) == 548 &&
              offsetof(power_04Preset, powerSupply) == 624 && offsetof(power_04Preset, feedback) == 704);

template <typename T, int Q>
class power_04 : public ltpPowerModule<T, Q, power_04Preset, &power_04Preset::drive> {
public:
    explicit power_04(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "power_04"; }
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);

protected:
    void writeDefaults() override;
    void applyDrive(float drive) override;
};

void power_04_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class power_04<float, 0>;
extern template class power_04<double, 1>;
