// amp_04: an input triode, a gain pot with a bright capacitor that either
// feeds the clean channel (attenuated) or a drive channel behind a 321 Hz high
// pass, two more triodes, a "Tweed guitar" tone stack and one EL84 in single
// ended, with no phase inverter and no feedback loop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/qvxcGenericAmp.h"
#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/amp_04Ids.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/filters/qvxcGenfilter.h"

#pragma pack(push, 4)
struct amp_04Preset {
    float gain;  // 0..10 (kGain1)
    uint8_t reserved4[4];
    qvxcTubeParams inputStage;
    qvxcTubeParams triode1;
    qvxcTubeParams triode2;
    uint8_t reservedTube[180];  // a tube area no stage uses
    qvxcTubeParams outputStage;
    qvxcTonestackParams tonestack;  // the tone ids
    float powerAmpDrive;            // 0..10 (kDrive)
    qvxcPowerSupplyParams powerSupply;
    qvxcTransformerParams outputTransformer;
    uint8_t transformerTail[52];
    int32_t cleanSwitch;  // 2006 = clean channel (kCleanSwitch)
    float outputLevel;    // dB (kOutputLevel, kOutputAdjust)
    qvxcSignalIOParams signalIO;
    uint8_t reserved[64];
};
#pragma pack(pop)
QVX_RECORD_SIZE(amp_04Preset, 1532);
static_assert(offsetof(amp_04Preset, inputStage) == 8 && offsetof(amp_04Preset, reservedTube) == 548 &&
              offsetof(amp_04Preset, outputStage) == 728 && offsetof(amp_04Preset, tonestack) == 908 &&
              offsetof(amp_04Preset, powerAmpDrive) == 1056 && offsetof(amp_04Preset, powerSupply) == 1060 &&
              offsetof(amp_04Preset, outputTransformer) == 1140 && offsetof(amp_04Preset, cleanSwitch) == 1216 &&
              offsetof(amp_04Preset, outputLevel) == 1220 && offsetof(amp_04Preset, signalIO) == 1224 &&
              offsetof(amp_04Preset, reserved) == 1468);

template <typename T, int Q>
class amp_04 : public qvxcGenericAmp<T, Q, amp_04Preset> {
public:
    explicit amp_04(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "amp_04"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_io, m_tonestack, m_inputStage, m_triode1, m_triode2, m_outputStage, m_supply, m_transformer,
                m_driveHighPass, m_gainPot);
        // Rest for this amp is where silence leaves it, as after a prepare:
        // the settling run costs a few milliseconds once per bad block.
        settle();
    }
    std::string getDefaultCabinet() override { return qvxGenericAmpCabinet(); }
    bool setParameter(int32_t id, float value, int32_t intValue, bool boolValue) override;
    bool getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue) override;
    void OnPrepare() override;
    int32_t fillTweakDialog(qvxTweakBoard* board) override;

    qvxcSignalIO<T, Q> m_io;
    qvxcTonestack<T, Q> m_tonestack;
    qvxcTube3<T, Q> m_inputStage;
    qvxcTube3<T, Q> m_triode1;
    qvxcTube3<T, Q> m_triode2;
    qvxcTube3<T, Q> m_outputStage;
    qvxcPowerSupply<T, Q> m_supply;
    qvxcTransformer<T, Q> m_transformer;
    qvxcGenfilter<T, Q> m_driveHighPass;  // 321 Hz, first order, drive channel only
    bool m_clean = true;
    qvxcSignalSplit<T, Q> m_gainPot;  // 1 MOhm audio taper, 100 pF bright capacitor
    T m_outputGain = T(0);
    T m_powerDrive = T(0);
    // The gain pot's travel, the tone knobs, the drive and the output gain
    // as the blocks move them.
    qvxcBlockRamp<T> m_gainRamp;
    qvxcBlockRamp<T, qvxRampShape::ratio> m_driveRamp, m_outputRamp;
    qvxToneRamps<T, Q> m_toneRamps;

    // Silence run through the amp at each preparation, seconds.
    static constexpr float kSettleSeconds = 0.8f;

protected:
    void writeDefaults() override;
    void processChannel(T* samples, int32_t count, int c) override;
    bool beginRamps(int32_t count) override;
    void deriveRamps(int32_t last) override;
    void endRamps() override;
    // processChannel's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void channelLoop(T* samples, int32_t count, int c);
    // Runs both channels on silence until the sag and the output step have
    // settled (kSettleSeconds).
    void settle();

private:
    // The rows' derive steps.
    void toneStackChanged(int32_t k) { this->toneKnobChanged(m_tonestack, k); }
    void cleanChanged(int32_t);
    void driveChanged(int32_t);
    void levelChanged(int32_t);
    void gainChanged(int32_t);

    static int32_t& cleanSwitchWord(amp_04Preset& s, int32_t) { return s.cleanSwitch; }
    static float& gainWord(amp_04Preset& s, int32_t) { return s.gain; }

    static const std::array<qvxBinding<amp_04, amp_04Preset>, 3 + 4> kBindings;
};

void amp_04_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class amp_04<float, 0>;
extern template class amp_04<double, 1>;
