// amp_10: two triodes and a bright gain pot into a diode clipping circuit
// with its own headroom and feedback, a third triode, the "Qvm 900" tone
// stack, and a long-tailed pair into push-pull EL34s inside a global
// feedback loop through a presence network.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/qvxcGenericAmp.h"
#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/poweramps/ltpPowerSection.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/amp_10Ids.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/circuit/qvxcDiode.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTube3.h"

#pragma pack(push, 4)
struct amp_10Preset {
    float preampGain;     // 0..10 (kGain1)
    float diodeGain;      // 0..10 (kGain2)
    float powerAmpDrive;  // 0..10 (kDrive)
    qvxcTubeParams triode1;
    qvxcTubeParams triode2;
    qvxcTubeParams triode3;
    qvxcTubeParams ltpPositive;
    qvxcTubeParams ltpNegative;
    qvxcTubeParams outputStage;
    float outputLevel;  // dB (kOutputLevel, kOutputAdjust)
    qvxcPowerSupplyParams powerSupply;
    qvxcTransformerParams outputTransformer;
    uint8_t transformerTail[52];
    qvxcTonestackParams tonestack;  // the tone ids; control4 holds presence
    float nfbAmount;                // global feedback; negative = inverted
    float diodeHeadroomDb;          // greater = less clipping
    float diodeFeedbackDb;
    qvxcSignalIOParams signalIO;
    uint8_t reserved[120];
};
#pragma pack(pop)
QVX_RECORD_SIZE(amp_10Preset, 1776);
static_assert(offsetof(amp_10Preset, triode1) == 12 && offsetof(amp_10Preset, ltpPositive) == 552 &&
              offsetof(amp_10Preset, outputStage) == 912 && offsetof(amp_10Preset, outputLevel) == 1092 &&
              offsetof(amp_10Preset, powerSupply) == 1096 && offsetof(amp_10Preset, outputTransformer) == 1176 &&
              offsetof(amp_10Preset, tonestack) == 1252 && offsetof(amp_10Preset, nfbAmount) == 1400 &&
              offsetof(amp_10Preset, diodeFeedbackDb) == 1408 && offsetof(amp_10Preset, signalIO) == 1412 &&
              offsetof(amp_10Preset, reserved) == 1656);

template <typename T, int Q>
class amp_10 : public qvxcGenericAmp<T, Q, amp_10Preset> {
public:
    explicit amp_10(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "amp_10"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_io, m_triode1, m_triode2, m_triode3, m_tonestack, m_preampPot, m_diodePot);
        std::fill(std::begin(m_diodeFeedback), std::end(m_diodeFeedback), T(0));
        m_power.rest();
    }
    std::string getDefaultCabinet() override { return qvxCabinetImpulseFile(qvxCabinetImpulse::Flex); }
    bool setParameter(int32_t id, float value, int32_t intValue, bool boolValue) override;
    bool getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue) override;
    void OnPrepare() override;
    int32_t fillTweakDialog(qvxTweakBoard* board) override;

    qvxcSignalIO<T, Q> m_io;
    qvxcTube3<T, Q> m_triode1;
    qvxcTube3<T, Q> m_triode2;
    qvxcTube3<T, Q> m_triode3;
    ltpPowerSection<T, Q> m_power;  // pair, output stage, supply, transformer, presence, feedback
    qvxcTonestack<T, Q> m_tonestack;
    T m_headroomInverse = T(1);
    T m_headroomGain = T(0);
    qvxcDiode<T, Q> m_diode;
    qvxcSignalSplit<T, Q> m_preampPot;
    qvxcSignalSplit<T, Q> m_diodePot;  // 220 pF bright capacitor
    T m_diodeFeedback[2] = {};         // the clipper's last output per channel
    T m_diodeFeedbackGain = T(0);
    T m_powerDrive = T(0);

    // The gains the sample loop reads, as the blocks move them.
    qvxcFollowedGain<T> m_driveFollow{m_powerDrive};
    qvxcFollowedGain<T> m_outputFollow{m_power.m_outputGain};

protected:
    void writeDefaults() override;
    void processChannel(T* samples, int32_t count, int c) override;
    // processChannel's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void channelLoop(T* samples, int32_t count, int c);

private:
    // Derive steps of the table. The tone knobs are parts 0..2 (bass, mid,
    // treble), the two gain pots parts 0 (preamp) and 1 (diode clipper).
    void toneChanged(int32_t knob);
    void potChanged(int32_t pot);
    void driveChanged(int32_t);
    void presenceChanged(int32_t);
    void updateOutputGain(int32_t);

    static float& toneWord(amp_10Preset& s, int32_t knob);
    static float& gainWord(amp_10Preset& s, int32_t pot) { return pot == 0 ? s.preampGain : s.diodeGain; }
    static float& driveWord(amp_10Preset& s, int32_t) { return s.powerAmpDrive; }
    static float& levelWord(amp_10Preset& s, int32_t) { return s.outputLevel; }
    static float& presenceWord(amp_10Preset& s, int32_t) { return s.tonestack.control4; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void amp_10_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class amp_10<float, 0>;
extern template class amp_10<double, 1>;
