// amp_05: an input triode, a gain pot with a bright capacitor, three more
// triodes (the last fed inverted), a "Tweed guitar" tone stack, an
// oversampled long-tailed pair driving push-pull EL84s, a low shelf that
// thins out as the drive rises, and the output transformer.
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
#include "CorvaneTrion/params/ids/amp_05Ids.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/filters/qvxcGenfilter.h"

#pragma pack(push, 4)
struct amp_05Preset {
    float preampGain;  // 0..10 (kGain1)
    qvxcTubeParams inputStage;
    qvxcTubeParams triode1;
    qvxcTubeParams triode2;
    qvxcTubeParams triode3;
    float powerAmpDrive;            // 0..10 (kDrive)
    qvxcTonestackParams tonestack;  // the tone ids
    qvxcTubeParams ltpNegative;
    qvxcTubeParams ltpPositive;
    qvxcTubeParams outputStage;
    qvxcPowerSupplyParams powerSupply;
    qvxcTransformerParams outputTransformer;
    uint8_t transformerTail[52];
    float outputLevel;  // dB (kOutputLevel, kOutputAdjust)
    qvxcSignalIOParams signalIO;
    uint8_t reserved[64];
};
#pragma pack(pop)
QVX_RECORD_SIZE(amp_05Preset, 1884);
static_assert(offsetof(amp_05Preset, inputStage) == 4 && offsetof(amp_05Preset, triode3) == 544 &&
              offsetof(amp_05Preset, powerAmpDrive) == 724 && offsetof(amp_05Preset, tonestack) == 728 &&
              offsetof(amp_05Preset, ltpNegative) == 876 && offsetof(amp_05Preset, ltpPositive) == 1056 &&
              offsetof(amp_05Preset, outputStage) == 1236 && offsetof(amp_05Preset, powerSupply) == 1416 &&
              offsetof(amp_05Preset, outputTransformer) == 1496 && offsetof(amp_05Preset, outputLevel) == 1572 &&
              offsetof(amp_05Preset, signalIO) == 1576 && offsetof(amp_05Preset, reserved) == 1820);

template <typename T, int Q>
class amp_05 : public qvxcGenericAmp<T, Q, amp_05Preset> {
public:
    explicit amp_05(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "amp_05"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_io, m_tonestack, m_inputStage, m_triode1, m_triode2, m_triode3, m_preampPot, m_lowShelf);
        m_power.rest();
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
    qvxcTube3<T, Q> m_triode3;
    ltpPowerSection<T, Q> m_power;      // the pair, the output stage, supply and transformer
    qvxcSignalSplit<T, Q> m_preampPot;  // 1 MOhm audio taper, 170 pF bright capacitor
    qvxcGenfilter<T, Q> m_lowShelf;     // 230 Hz, 12 dB less half the drive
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
    // The rows' derive steps.
    void toneStackChanged(int32_t k) { this->toneKnobChanged(m_tonestack, k); }
    void driveChanged(int32_t);  // with the low shelf
    void levelChanged(int32_t);
    void gainChanged(int32_t);

    static float& gainWord(amp_05Preset& s, int32_t) { return s.preampGain; }

    static const std::array<qvxBinding<amp_05, amp_05Preset>, 3 + 3> kBindings;
};

void amp_05_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class amp_05<float, 0>;
extern template class amp_05<double, 1>;
