// amp_07: two channels in five circuit modes. Orange (modes 0..2) and Red
// (modes 3, 4) differ in tone stack, voicing and presence; mode 1 runs the
// Clean versions of V1A, V2A and V3A with a bright drive pot and doubled
// feedback. V1A, V2A, V2B and V3A feed a long-tailed pair into push-pull EL34s.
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
#include "CorvaneTrion/params/ids/amp_07Ids.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/filters/qvxcGenfilter.h"

#pragma pack(push, 4)
struct amp_07Preset {
    float redGain;     // 0..10 (kGain1, Red channel)
    float orangeGain;  // 0..10 (kGain1, Orange channel)
    qvxcTubeParams inputV1A;
    qvxcTubeParams inputV1AClean;
    qvxcTubeParams triodeV2A;
    qvxcTubeParams triodeV2AClean;
    qvxcTubeParams triodeV2B;
    qvxcTubeParams triodeV3A;
    qvxcTubeParams triodeV3AClean;
    qvxcTonestackParams orangeTonestack;  // the tone ids in the Orange channel
    qvxcTonestackParams redTonestack;     // the same in the Red channel
    float orangePresence;                 // 0..10 (kPresence, kAmpPresence)
    float redPresence;
    float orangeDrive;  // 0..10 (kDrive)
    float redDrive;
    int32_t mode;  // 0..4 (kModes)
    qvxcTubeParams ltpPositive;
    qvxcTubeParams ltpNegative;
    qvxcTubeParams outputStage;
    qvxcPowerSupplyParams powerSupply;
    float outputLevel;  // dB (kOutputLevel, kOutputAdjust)
    qvxcTransformerParams outputTransformer;
    uint8_t transformerTail[52];
    float nfbAmount;  // NFB amount; negative = inverted
    qvxcSignalIOParams signalIO;
    uint8_t reserved[128];
};
#pragma pack(pop)
QVX_RECORD_SIZE(amp_07Preset, 2660);
static_assert(offsetof(amp_07Preset, inputV1A) == 8 && offsetof(amp_07Preset, triodeV3AClean) == 1088 &&
              offsetof(amp_07Preset, orangeTonestack) == 1268 && offsetof(amp_07Preset, redTonestack) == 1416 &&
              offsetof(amp_07Preset, orangePresence) == 1564 && offsetof(amp_07Preset, mode) == 1580 &&
              offsetof(amp_07Preset, ltpPositive) == 1584 && offsetof(amp_07Preset, outputStage) == 1944 &&
              offsetof(amp_07Preset, powerSupply) == 2124 && offsetof(amp_07Preset, outputLevel) == 2204 &&
              offsetof(amp_07Preset, outputTransformer) == 2208 && offsetof(amp_07Preset, nfbAmount) == 2284 &&
              offsetof(amp_07Preset, signalIO) == 2288 && offsetof(amp_07Preset, reserved) == 2532);

template <typename T, int Q>
class amp_07 : public qvxcGenericAmp<T, Q, amp_07Preset> {
public:
    explicit amp_07(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "amp_07"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_io, m_orangeTonestack, m_redTonestack, m_inputV1A, m_inputV1AClean, m_triodeV2A, m_triodeV2AClean,
                m_triodeV2B, m_triodeV3A, m_triodeV3AClean, m_voicing, m_redPresenceShelf, m_orangeGainPot,
                m_redGainPot, m_orangeDrivePot, m_cleanDrivePot, m_redDrivePot);
        m_power.rest();
        m_inputRamp = T(0);
    }
    std::string getDefaultCabinet() override { return qvxCabinetImpulseFile(qvxCabinetImpulse::Vintage4x12); }
    bool setParameter(int32_t id, float value, int32_t intValue, bool boolValue) override;
    bool getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue) override;
    void OnPrepare() override;
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    // The switches, voicing filters and presence of a mode; a mode outside
    // 0..4 (only a stored record holds one) gives all switches false.
    void applyMode(int32_t mode);

    qvxcSignalIO<T, Q> m_io;
    qvxcTonestack<T, Q> m_orangeTonestack;
    qvxcTonestack<T, Q> m_redTonestack;
    qvxcTube3<T, Q> m_inputV1A;
    qvxcTube3<T, Q> m_inputV1AClean;
    qvxcTube3<T, Q> m_triodeV2A;
    qvxcTube3<T, Q> m_triodeV2AClean;
    qvxcTube3<T, Q> m_triodeV2B;
    qvxcTube3<T, Q> m_triodeV3A;
    qvxcTube3<T, Q> m_triodeV3AClean;
    qvxcGenfilter<T, Q> m_voicing[15];
    qvxcGenfilter<T, Q> m_redPresenceShelf;
    qvxcSignalSplit<T, Q> m_orangeGainPot;
    qvxcSignalSplit<T, Q> m_redGainPot;
    qvxcSignalSplit<T, Q> m_orangeDrivePot;
    qvxcSignalSplit<T, Q> m_cleanDrivePot;
    qvxcSignalSplit<T, Q> m_redDrivePot;
    ltpPowerSection<T, Q> m_power;  // pair, output stage, supply, transformer, presence pot, feedback
    bool m_orangeChannel = false;
    bool m_redPresenceOn = false;
    bool m_normalStages = false;
    bool m_cleanMode = false;
    bool m_feedbackOn = false;
    T m_inputRamp = T(0);       // one for all channels: channel 1 runs on where channel 0 left it
    T m_heldOutputGain = T(0);  // the output gain of a held block (blockLoop)

    // The gains the sample loop reads, as the blocks move them.
    qvxcFollowedGain<T> m_outputFollow{m_power.m_outputGain};

protected:
    void writeDefaults() override;
    void processChannel(T* samples, int32_t count, int c) override;
    // processChannel's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void channelLoop(T* samples, int32_t count, int c);
    // The block; held where the start ramp has risen, the output gain holds
    // still (at m_heldOutputGain) and the signal stage shapes nothing, so
    // the loop leaves out their per-sample tests.
    template <bool held>
    void blockLoop(T* samples, int32_t count, int c);

private:
    void deriveSwitches(int32_t mode);

    // The knobs act on the playing channel's words: a table per channel,
    // [0] the Red channel's, [1] the Orange channel's, the channel its rows'
    // part; the five voicings are a radio group on the mode word in both.
    using Bindings = std::array<qvxBinding<amp_07, amp_07Preset>, 12>;
    static constexpr Bindings channelBindings(int32_t channel);
    static const Bindings kBindings[2];

    // Derive steps of the tables.
    void bassChanged(int32_t channel) { toneChanged(channel, qvxBassKnob); }
    void midChanged(int32_t channel) { toneChanged(channel, qvxMidKnob); }
    void trebleChanged(int32_t channel) { toneChanged(channel, qvxTrebleKnob); }
    void toneChanged(int32_t channel, int32_t knob);
    void driveChanged(int32_t channel);
    void gainChanged(int32_t channel);
    void presenceChanged(int32_t) { applyMode(this->m_state.mode); }
    void updateOutputGain(int32_t);

    static qvxcTonestackParams& stackWords(amp_07Preset& s, int32_t channel)
    {
        return channel == 1 ? s.orangeTonestack : s.redTonestack;
    }
    static float& bassWord(amp_07Preset& s, int32_t channel) { return stackWords(s, channel).bass; }
    static float& midWord(amp_07Preset& s, int32_t channel) { return stackWords(s, channel).mid; }
    static float& trebleWord(amp_07Preset& s, int32_t channel) { return stackWords(s, channel).treble; }
    static float& driveWord(amp_07Preset& s, int32_t channel) { return channel == 1 ? s.orangeDrive : s.redDrive; }
    static float& gainWord(amp_07Preset& s, int32_t channel) { return channel == 1 ? s.orangeGain : s.redGain; }
    static float& presenceWord(amp_07Preset& s, int32_t channel)
    {
        return channel == 1 ? s.orangePresence : s.redPresence;
    }
    static int32_t& modeWord(amp_07Preset& s, int32_t) { return s.mode; }
    static float& levelWord(amp_07Preset& s, int32_t) { return s.outputLevel; }
};

void amp_07_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class amp_07<float, 0>;
extern template class amp_07<double, 1>;
