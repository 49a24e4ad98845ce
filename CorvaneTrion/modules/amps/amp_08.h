// amp_08: a bass channel and a guitar channel, one in use at a time. Each is
// an input triode, a tone stack, a gain pot with a bright capacitor and a
// second triode; the bass stack has a deep switch, the guitar pot's bright
// capacitor a switch of its own. Both feed a long-tailed pair into push-pull
// 6L6s on a sagging supply, with negative feedback from the output
// transformer back into the pair, one sample late.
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
#include "CorvaneTrion/params/ids/amp_08Ids.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTube3.h"

#pragma pack(push, 4)
struct amp_08Preset {
    int32_t channelSwitch;  // kChannelSwitch: 2006 guitar channel, 0 bass channel
    float gainBass;         // 0..10 (kGain1 on the bass channel)
    float gainGuitar;       // 0..10 (kGain1 on the guitar channel)
    qvxcTubeParams tubeBassInput;
    qvxcTubeParams tubeBassSecond;
    qvxcTubeParams tubeGuitarInput;
    qvxcTubeParams tubeGuitarSecond;
    float drive;                          // 0..10 (kDrive)
    qvxcTonestackParams tonestackGuitar;  // the tone ids on the guitar channel
    qvxcTonestackParams tonestackBass;    // the same on the bass channel
    qvxcTubeParams tubeLtpPositive;
    qvxcTubeParams tubeLtpNegative;
    qvxcTubeParams tubeOutput;
    float outputLevel;  // dB (kOutputLevel, kOutputAdjust)
    qvxcTransformerParams transformer;
    uint8_t transformerTail[52];
    qvxcPowerSupplyParams powerSupply;
    int32_t deepSwitch;         // kDeepSwitch: the bass stack's alternate circuit
    int32_t brightSwitch;       // kBrightSwitch: the guitar pot's bright capacitor
    float feedbackCoefficient;  // NFB amount; negative = inverted
    qvxcSignalIOParams signalIO;
    uint8_t reserved[128];
};
#pragma pack(pop)
QVX_RECORD_SIZE(amp_08Preset, 2116);
static_assert(offsetof(amp_08Preset, tubeBassInput) == 12 && offsetof(amp_08Preset, tubeBassSecond) == 192 &&
              offsetof(amp_08Preset, tubeGuitarInput) == 372 && offsetof(amp_08Preset, tubeGuitarSecond) == 552 &&
              offsetof(amp_08Preset, drive) == 732 && offsetof(amp_08Preset, tonestackGuitar) == 736 &&
              offsetof(amp_08Preset, tonestackBass) == 884 && offsetof(amp_08Preset, tubeLtpPositive) == 1032 &&
              offsetof(amp_08Preset, tubeLtpNegative) == 1212 && offsetof(amp_08Preset, tubeOutput) == 1392 &&
              offsetof(amp_08Preset, outputLevel) == 1572 && offsetof(amp_08Preset, transformer) == 1576 &&
              offsetof(amp_08Preset, powerSupply) == 1652 && offsetof(amp_08Preset, deepSwitch) == 1732 &&
              offsetof(amp_08Preset, brightSwitch) == 1736 && offsetof(amp_08Preset, feedbackCoefficient) == 1740 &&
              offsetof(amp_08Preset, signalIO) == 1744 && offsetof(amp_08Preset, reserved) == 1988);

template <typename T, int Q>
class amp_08 : public qvxcGenericAmp<T, Q, amp_08Preset> {
public:
    explicit amp_08(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "amp_08"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_signalIO, m_tonestackBass, m_tonestackGuitar, m_tubeBassInput, m_tubeGuitarInput, m_tubeBassSecond,
                m_tubeGuitarSecond, m_splitBass, m_splitGuitar);
        m_power.rest();
    }
    std::string getDefaultCabinet() override { return qvxCabinetImpulseFile(qvxCabinetImpulse::Vintage4x12); }
    bool setParameter(int32_t id, float value, int32_t intValue, bool boolValue) override;
    bool getParameter(int32_t id, float* value, int32_t* intValue, bool* boolValue) override;
    void OnPrepare() override;
    int32_t fillTweakDialog(qvxTweakBoard* board) override;

    qvxcSignalIO<T, Q> m_signalIO;
    qvxcTonestack<T, Q> m_tonestackBass;  // its alternate circuit is the deep switch
    qvxcTonestack<T, Q> m_tonestackGuitar;
    qvxcTube3<T, Q> m_tubeBassInput;
    qvxcTube3<T, Q> m_tubeGuitarInput;
    qvxcTube3<T, Q> m_tubeBassSecond;
    qvxcTube3<T, Q> m_tubeGuitarSecond;
    ltpPowerSection<T, Q> m_power;        // pair, output stage, supply, transformer, feedback, output gain
    qvxcSignalSplit<T, Q> m_splitBass;    // 1 MOhm, 100 pF, bright path always in
    qvxcSignalSplit<T, Q> m_splitGuitar;  // 1 MOhm, 120 pF, bright path while m_bBright
    T m_fDrive = T(0);                    // 0.1 x the drive knob
    bool m_bGuitarChannel = true;         // the channel the knobs and the signal use
    bool m_bBright = true;                // the guitar pot's bright capacitor is in

    // The gains the sample loop reads, as the blocks move them.
    qvxcFollowedGain<T> m_driveFollow{m_fDrive};
    qvxcFollowedGain<T> m_outputFollow{m_power.m_outputGain};

protected:
    void writeDefaults() override;
    void processChannel(T* samples, int32_t count, int c) override;
    // processChannel's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void channelLoop(T* samples, int32_t count, int c);

private:
    // The record's channel, bright switch, drive and output gain, for the
    // knobs before the first prepare as much as for the prepare itself.
    void deriveRuntime();
    // exp((level - 31 - half the selected channel's gain) / 8.656).
    T levelLaw(float storedLevel);

    // The knobs act on the playing channel's words: a table per channel,
    // [0] the bass channel's, [1] the guitar channel's, the channel its rows' part.
    using Bindings = std::array<qvxBinding<amp_08, amp_08Preset>, 9>;
    static constexpr Bindings channelBindings(int32_t channel);
    static const Bindings kBindings[2];

    // Derive steps of the tables.
    void bassChanged(int32_t channel) { toneChanged(channel, qvxBassKnob); }
    void midChanged(int32_t channel) { toneChanged(channel, qvxMidKnob); }
    void trebleChanged(int32_t channel) { toneChanged(channel, qvxTrebleKnob); }
    void toneChanged(int32_t channel, int32_t knob);
    void channelChanged(int32_t);
    void deepChanged(int32_t);
    void brightChanged(int32_t);
    void driveChanged(int32_t);
    void gainChanged(int32_t channel);
    void updateOutputGain(int32_t);

    static qvxcTonestackParams& stackWords(amp_08Preset& s, int32_t channel)
    {
        return channel == 1 ? s.tonestackGuitar : s.tonestackBass;
    }
    static float& bassWord(amp_08Preset& s, int32_t channel) { return stackWords(s, channel).bass; }
    static float& midWord(amp_08Preset& s, int32_t channel) { return stackWords(s, channel).mid; }
    static float& trebleWord(amp_08Preset& s, int32_t channel) { return stackWords(s, channel).treble; }
    static float& gainWord(amp_08Preset& s, int32_t channel) { return channel == 1 ? s.gainGuitar : s.gainBass; }
    static int32_t& channelWord(amp_08Preset& s, int32_t) { return s.channelSwitch; }
    static int32_t& deepWord(amp_08Preset& s, int32_t) { return s.deepSwitch; }
    static int32_t& brightWord(amp_08Preset& s, int32_t) { return s.brightSwitch; }
    static float& driveWord(amp_08Preset& s, int32_t) { return s.drive; }
    static float& levelWord(amp_08Preset& s, int32_t) { return s.outputLevel; }
};

void amp_08_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class amp_08<float, 0>;
extern template class amp_08<double, 1>;
