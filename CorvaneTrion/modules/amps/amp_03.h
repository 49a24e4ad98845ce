// amp_03: an input triode, a clean or drive gain pot (each with its own bright
// capacitor and filter), two triodes, a "British" tone stack, and a
// long-tailed pair into push-pull 6V6GTs with presence-shaped negative
// feedback from the output transformer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/qvxcGenericAmp.h"
#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/poweramps/ltpPowerSection.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/amp_03Ids.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/filters/qvxcGenfilter.h"

#pragma pack(push, 4)
struct amp_03Preset {
    float gain;  // 0..10 (kGain1)
    uint8_t reserved4[4];
    qvxcTubeParams inputStageTube;
    qvxcTubeParams triodeTube1;
    qvxcTubeParams triodeTube2;
    qvxcTubeParams ltpPositiveTube;
    qvxcTubeParams ltpNegativeTube;
    qvxcTubeParams outputStageTube;
    qvxcTonestackParams tonestack;  // the tone ids; control4 holds presence
    float powerAmpDrive;            // 0..10 (kDrive)
    qvxcPowerSupplyParams powerSupply;
    qvxcTransformerParams outputTransformer;
    uint8_t transformerTail[52];
    int32_t cleanSwitch;   // 2006 = clean mode (kCleanSwitch)
    float outputLevel;     // dB (kOutputLevel, kOutputAdjust)
    float feedbackAmount;  // NFB amount; negative = inverted
    qvxcSignalIOParams signalIO;
    uint8_t reserved[64];
};
#pragma pack(pop)
QVX_RECORD_SIZE(amp_03Preset, 1716);
static_assert(offsetof(amp_03Preset, inputStageTube) == 8 && offsetof(amp_03Preset, triodeTube2) == 368 &&
              offsetof(amp_03Preset, ltpPositiveTube) == 548 && offsetof(amp_03Preset, outputStageTube) == 908 &&
              offsetof(amp_03Preset, tonestack) == 1088 && offsetof(amp_03Preset, powerAmpDrive) == 1236 &&
              offsetof(amp_03Preset, powerSupply) == 1240 && offsetof(amp_03Preset, outputTransformer) == 1320 &&
              offsetof(amp_03Preset, cleanSwitch) == 1396 && offsetof(amp_03Preset, feedbackAmount) == 1404 &&
              offsetof(amp_03Preset, signalIO) == 1408 && offsetof(amp_03Preset, reserved) == 1652);

template <typename T, int Q>
class amp_03 : public qvxcGenericAmp<T, Q, amp_03Preset> {
public:
    explicit amp_03(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "amp_03"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_signalIO, m_toneStack, m_inputStage, m_triode1, m_triode2, m_cleanHighPass, m_driveLowShelf,
                m_driveHighShelf, m_cleanGainPot, m_driveGainPot);
        m_power.rest();
    }
    std::string getDefaultCabinet() override { return qvxGenericAmpCabinet(); }
    // The squared supply level of the first channel, for a meter.
    float getStatusValue() override;
    bool setParameter(int32_t id, float value, int32_t intValue, bool boolValue) override;
    bool getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue) override;
    void OnPrepare() override;
    int32_t fillTweakDialog(qvxTweakBoard* board) override;

    qvxcSignalIO<T, Q> m_signalIO;
    qvxcTonestack<T, Q> m_toneStack;
    qvxcTube3<T, Q> m_inputStage;
    qvxcTube3<T, Q> m_triode1;
    qvxcTube3<T, Q> m_triode2;
    ltpPowerSection<T, Q> m_power;         // pair, output stage, supply, transformer, presence, feedback
    qvxcGenfilter<T, Q> m_cleanHighPass;   // 321 Hz, clean mode
    qvxcGenfilter<T, Q> m_driveLowShelf;   // 350 Hz, -6 dB, drive mode
    qvxcGenfilter<T, Q> m_driveHighShelf;  // 2500 Hz, -6 dB, drive mode after the tone stack
    bool m_clean = true;
    qvxcSignalSplit<T, Q> m_cleanGainPot;  // 1 MOhm, 100 pF
    qvxcSignalSplit<T, Q> m_driveGainPot;  // 1 MOhm, 300 pF
    T m_drive = T(0);

    // The gains the sample loop reads, as the blocks move them.
    qvxcFollowedGain<T> m_driveFollow{m_drive};
    qvxcFollowedGain<T> m_outputFollow{m_power.m_outputGain};

protected:
    void writeDefaults() override;
    void processChannel(T* samples, int32_t count, int c) override;
    // processChannel's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void channelLoop(T* samples, int32_t count, int c);

private:
    // The rows' derive steps.
    void toneStackChanged(int32_t k) { this->toneKnobChanged(m_toneStack, k); }
    void cleanChanged(int32_t);
    void driveChanged(int32_t);
    void levelChanged(int32_t);
    void gainChanged(int32_t);  // both channels' pots
    void presenceChanged(int32_t);

    static int32_t& cleanSwitchWord(amp_03Preset& s, int32_t) { return s.cleanSwitch; }
    static float& gainWord(amp_03Preset& s, int32_t) { return s.gain; }

    static const std::array<qvxBinding<amp_03, amp_03Preset>, 3 + 5> kBindings;
};

void amp_03_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class amp_03<float, 0>;
extern template class amp_03<double, 1>;
