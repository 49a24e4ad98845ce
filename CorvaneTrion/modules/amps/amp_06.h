// amp_06: two input triodes fed in parallel, Channel I through a low shelf and
// its volume pot, Channel II through its volume pot and a tremolo; their sum
// drives a shared triode and a "BluesMaker" tone stack, then a long-tailed
// pair into push-pull KT66s with presence-shaped negative feedback from the
// output transformer.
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
#include "CorvaneTrion/params/ids/amp_06Ids.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/modulation/qvxcTremolo.h"

#pragma pack(push, 4)
struct amp_06Preset {
    float gainChannelI;   // 0..10 (kGain1)
    float gainChannelII;  // 0..10 (kGain2)
    qvxcTubeParams inputStageTubeII;
    qvxcTubeParams inputStageTubeI;
    qvxcTubeParams triodeTube;
    float powerAmpDrive;            // 0..10 (kDrive)
    qvxcTonestackParams tonestack;  // the tone ids; control4 holds presence
    qvxcTubeParams ltpPositiveTube;
    qvxcTubeParams ltpNegativeTube;
    qvxcTubeParams outputStageTube;
    qvxcPowerSupplyParams powerSupply;
    float outputLevel;          // dB (kOutputLevel, kOutputAdjust)
    qvxcTremoloParams tremolo;  // speed (kTremoloSpeed), depth (kTremoloDepth); word 5 switched on
    qvxcTransformerParams outputTransformer;
    uint8_t transformerTail[52];
    float feedbackAmount;  // NFB amount; negative = inverted
    qvxcSignalIOParams signalIO;
    uint8_t reserved[64];
};
#pragma pack(pop)
QVX_RECORD_SIZE(amp_06Preset, 1752);
static_assert(offsetof(amp_06Preset, inputStageTubeII) == 8 && offsetof(amp_06Preset, inputStageTubeI) == 188 &&
              offsetof(amp_06Preset, triodeTube) == 368 && offsetof(amp_06Preset, powerAmpDrive) == 548 &&
              offsetof(amp_06Preset, tonestack) == 552 && offsetof(amp_06Preset, ltpPositiveTube) == 700 &&
              offsetof(amp_06Preset, ltpNegativeTube) == 880 && offsetof(amp_06Preset, outputStageTube) == 1060 &&
              offsetof(amp_06Preset, powerSupply) == 1240 && offsetof(amp_06Preset, outputLevel) == 1320 &&
              offsetof(amp_06Preset, tremolo) == 1324 && offsetof(amp_06Preset, outputTransformer) == 1364 &&
              offsetof(amp_06Preset, feedbackAmount) == 1440 && offsetof(amp_06Preset, signalIO) == 1444 &&
              offsetof(amp_06Preset, reserved) == 1688);

template <typename T, int Q>
class amp_06 : public qvxcGenericAmp<T, Q, amp_06Preset> {
public:
    explicit amp_06(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "amp_06"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_signalIO, m_toneStack, m_inputStageII, m_inputStageI, m_triode, m_gainPotI, m_gainPotII, m_tremolo,
                m_channelIShelf, m_inputShelf);
        m_power.rest();
    }
    std::string getDefaultCabinet() override { return qvxCabinetImpulseFile(qvxCabinetImpulse::British1972); }
    bool setParameter(int32_t id, float value, int32_t intValue, bool boolValue) override;
    bool getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue) override;
    void OnPrepare() override;
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;

    qvxcSignalIO<T, Q> m_signalIO;
    qvxcTonestack<T, Q> m_toneStack;
    qvxcTube3<T, Q> m_inputStageII;
    qvxcTube3<T, Q> m_inputStageI;
    qvxcTube3<T, Q> m_triode;
    ltpPowerSection<T, Q> m_power;      // pair, output stage, supply, transformer, presence, feedback
    qvxcSignalSplit<T, Q> m_gainPotI;   // 1 MOhm, 100 pF
    qvxcSignalSplit<T, Q> m_gainPotII;  // 1 MOhm, 100 pF
    T m_drive = T(0);
    qvxcTremolo<T, Q> m_tremolo;          // Channel II
    qvxcGenfilter<T, Q> m_channelIShelf;  // 1540 Hz, -6 dB
    qvxcGenfilter<T, Q> m_inputShelf;     // 500 Hz, +6 dB

    // The gains the sample loop reads, as the blocks move them.
    qvxcFollowedGain<T> m_driveFollow{m_drive};
    qvxcFollowedGain<T> m_outputFollow{m_power.m_outputGain};

protected:
    void writeDefaults() override;
    void processChannel(T* samples, int32_t count, int c) override;
    // processChannel's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void channelLoop(T* samples, int32_t count, int c);

private:
    void designChannelIShelf();

    // The rows' derive steps.
    void toneStackChanged(int32_t k) { this->toneKnobChanged(m_toneStack, k); }
    void driveChanged(int32_t);
    void levelChanged(int32_t);
    void gainChanged(int32_t channel);  // 0 Channel I, 1 Channel II
    void tremoloDepthChanged(int32_t);
    void tremoloSpeedChanged(int32_t);
    void presenceChanged(int32_t);

    static float& gainWord(amp_06Preset& s, int32_t channel) { return channel == 0 ? s.gainChannelI : s.gainChannelII; }
    static float& tremoloDepthWord(amp_06Preset& s, int32_t) { return s.tremolo.depth; }
    static float& tremoloSpeedWord(amp_06Preset& s, int32_t) { return s.tremolo.rateHz; }

    static const std::array<qvxBinding<amp_06, amp_06Preset>, 3 + 7> kBindings;
};

void amp_06_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class amp_06<float, 0>;
extern template class amp_06<double, 1>;
