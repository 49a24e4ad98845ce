// amp_01: one input filter feeding three parallel preamps (clean, diode
// clipper, two triodes) that a "Signal merge" blends, then a "British" tone
// stack, an EL84 push-pull stage on a sagging supply, the "Character" shelf,
// a mid cut and the output transformer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/qvxcGenericAmp.h"
#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/circuit/qvxcDiode.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/amp_01Ids.h"

#pragma pack(push, 4)
struct amp_01Preset {
    float cleanGain;      // 0..10 (kGain1)
    float diodeGain;      // 0..10 (kGain2)
    float preampGain;     // 0..10, between the triodes (kGain3)
    float outputLevel;    // dB (kOutputLevel, kOutputAdjust)
    float powerAmpDrive;  // dB above the stage's reference (kDrive)
    float cleanBlend;     // merge levels 0..10 (kBlend1..kBlend3)
    float diodeBlend;
    float preampBlend;
    qvxcGenfilterSettings inputEq;
    qvxcGenfilterSettings diodeHighPass;
    qvxcGenfilterSettings diodePreLowPass;
    qvxcGenfilterSettings diodePostLowPass;
    qvxcGenfilterSettings midCut;
    qvxcTonestackParams tonestack;            // the tone ids
    qvxcGenfilterSettings character;          // "Character"
    qvxcGenfilterSettings diodeInputLowPass;  // frequency follows kGain2
    qvxcGenfilterSettings preampLowPass;      // frequency follows kGain3
    qvxcDiodeParams diode;
    qvxcTubeParams preampTube1;  // supply factor written by prepare
    qvxcTubeParams preampTube2;  // supply factor written by prepare
    qvxcTubeParams powerTube;
    qvxcPowerSupplyParams powerSupply;
    qvxcTransformerParams outputTransformer;
    uint8_t transformerTail[52];
    qvxcSignalIOParams signalIO;
    uint8_t reserved[64];
};
#pragma pack(pop)
QVX_RECORD_SIZE(amp_01Preset, 1552);
static_assert(offsetof(amp_01Preset, inputEq) == 32 && offsetof(amp_01Preset, midCut) == 176 &&
              offsetof(amp_01Preset, tonestack) == 212 && offsetof(amp_01Preset, character) == 360 &&
              offsetof(amp_01Preset, preampLowPass) == 432 && offsetof(amp_01Preset, diode) == 468 &&
              offsetof(amp_01Preset, preampTube1) == 548 && offsetof(amp_01Preset, preampTube2) == 728 &&
              offsetof(amp_01Preset, powerTube) == 908 && offsetof(amp_01Preset, powerSupply) == 1088 &&
              offsetof(amp_01Preset, outputTransformer) == 1168 && offsetof(amp_01Preset, signalIO) == 1244 &&
              offsetof(amp_01Preset, reserved) == 1488);

template <typename T, int Q>
class amp_01 : public qvxcGenericAmp<T, Q, amp_01Preset> {
public:
    explicit amp_01(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "amp_01"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_signalIO, m_inputEq, m_diodeHighPass, m_diodePreLowPass, m_diodePostLowPass, m_midCut,
                m_cleanHighPass, m_diodeInputHighPass, m_toneStack, m_character, m_diodeInputLowPass, m_preampLowPass,
                m_preampStage1, m_preampStage2, m_powerStage, m_powerSupply, m_outputTransformer);
    }
    std::string getDefaultCabinet() override { return qvxGenericAmpCabinet(); }
    bool setParameter(int32_t id, float value, int32_t intValue, bool boolValue) override;
    bool getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue) override;
    void OnPrepare() override;
    int32_t fillTweakDialog(qvxTweakBoard* board) override;

    qvxcSignalIO<T, Q> m_signalIO;
    qvxcGenfilter<T, Q> m_inputEq;
    qvxcGenfilter<T, Q> m_diodeHighPass;
    qvxcGenfilter<T, Q> m_diodePreLowPass;
    qvxcGenfilter<T, Q> m_diodePostLowPass;
    qvxcGenfilter<T, Q> m_midCut;
    qvxcGenfilter<T, Q> m_cleanHighPass;       // 75 Hz, first order
    qvxcGenfilter<T, Q> m_diodeInputHighPass;  // 175 Hz, first order
    qvxcTonestack<T, Q> m_toneStack;
    qvxcGenfilter<T, Q> m_character;
    qvxcGenfilter<T, Q> m_diodeInputLowPass;
    qvxcGenfilter<T, Q> m_preampLowPass;
    qvxcDiode<T, Q> m_diode;
    qvxcTube3<T, Q> m_preampStage1;
    qvxcTube3<T, Q> m_preampStage2;
    qvxcTube3<T, Q> m_powerStage;
    qvxcPowerSupply<T, Q> m_powerSupply;
    qvxcTransformer<T, Q> m_outputTransformer;

    T m_cleanGain = T(0);
    T m_diodeGain = T(0);
    T m_preampGain = T(0);
    T m_outputGain = T(0);
    T m_driveGain = T(0);
    T m_cleanMix = T(0);
    T m_diodeMix = T(0);
    T m_preampMix = T(0);

    // The gains the sample loop reads, as the blocks move them.
    qvxcFollowedGain<T> m_cleanFollow{m_cleanGain};
    qvxcFollowedGain<T> m_diodeFollow{m_diodeGain};
    qvxcFollowedGain<T> m_preampFollow{m_preampGain};
    qvxcFollowedGain<T> m_driveFollow{m_driveGain};
    qvxcFollowedGain<T> m_outputFollow{m_outputGain};

protected:
    void writeDefaults() override;
    void processChannel(T* samples, int32_t count, int c) override;
    // processChannel's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void channelLoop(T* samples, int32_t count, int c);

private:
    void rechargeThenDrain(T load, int c);

    // The rows' derive steps.
    void toneStackChanged(int32_t k) { this->toneKnobChanged(m_toneStack, k); }
    void driveChanged(int32_t);
    void levelChanged(int32_t);
    void cleanGainChanged(int32_t);
    void diodeGainChanged(int32_t);   // with the diode path's input low pass
    void preampGainChanged(int32_t);  // with the triodes' input low pass
    void mixChanged(int32_t path);    // 0 clean, 1 diode, 2 triodes

    static float& cleanGainWord(amp_01Preset& s, int32_t) { return s.cleanGain; }
    static float& diodeGainWord(amp_01Preset& s, int32_t) { return s.diodeGain; }
    static float& preampGainWord(amp_01Preset& s, int32_t) { return s.preampGain; }
    static float& blendWord(amp_01Preset& s, int32_t path)
    {
        return path == 0 ? s.cleanBlend : path == 1 ? s.diodeBlend : s.preampBlend;
    }

    static const std::array<qvxBinding<amp_01, amp_01Preset>, 3 + 8> kBindings;
};

void amp_01_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class amp_01<float, 0>;
extern template class amp_01<double, 1>;
