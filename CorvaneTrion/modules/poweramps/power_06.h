// power_06: the LTP power section with two 12AX7 halves in the phase
// inverter and EL34 output pentodes on a sagging diode rectifier; the drive
// is a potentiometer at the input and a presence network shapes the feedback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/poweramps/ltpPowerModule.h"
#include "CorvaneTrion/params/ids/power_06Ids.h"
#include "engine/core/qvxEngineTypes.h"

#pragma pack(push, 4)
struct power_06Preset {
    float presence;  // 0..10 (kPresence, kAmpPresence)
    float drive;     // 0..10 (kDrive)
    qvxcTubeParams positiveInput;
    qvxcTubeParams negativeInput;
    qvxcTubeParams outputStage;
    qvxcPowerSupplyParams powerSupply;
    float outputLevel;  // dB (kOutputLevel, kOutputAdjust)
    qvxcTransformerParams transformer;
    uint8_t transformerTail[52];  // carried, never written
    float feedback;               // NFB amount; negative = inverted
    uint8_t feedbackTail[128];
};
#pragma pack(pop)
QVX_RECORD_SIZE(power_06Preset, 840);
static_assert(offsetof(power_06Preset, positiveInput) == 8 && offsetof(power_06Preset, outputStage) == 368 &&
              offsetof(power_06Preset, powerSupply) == 548 && offsetof(power_06Preset, outputLevel) == 628 &&
              offsetof(power_06Preset, transformer) == 632 && offsetof(power_06Preset, feedback) == 708);

template <typename T, int Q>
class power_06 : public ltpPowerModule<T, Q, power_06Preset, &power_06Preset::drive> {
public:
    explicit power_06(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "power_06"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_driveNetwork);
        this->m_power.rest();
    }
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);

    qvxcSignalSplit<T, Q> m_driveNetwork;                     // only its divider gain acts: the input factor
    qvxcFollowedGain<T> m_driveFollow{m_driveNetwork.m_mix};  // its ratio as the blocks move it

protected:
    void writeDefaults() override;
    void applyDrive(float drive) override;
};

void power_06_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class power_06<float, 0>;
extern template class power_06<double, 1>;
