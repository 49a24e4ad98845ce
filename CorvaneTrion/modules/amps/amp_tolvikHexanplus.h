// The whole Hexan plus head as one rack module: after the input triode a
// rhythm channel (two triodes, crunch and bright voicings, its own tone
// stack) or a lead channel (five triodes, its own tone stack), then the
// driver, a long-tailed-pair phase inverter, push-pull pentodes on a sagging
// supply and the transformer, fed back through presence and resonance. Pre,
// Post, tone, presence and resonance are kept per channel; the knobs address
// the selected one.
#pragma once

#include <algorithm>
#include <array>
#include <string>

#include "CorvaneTrion/modules/amps/qvxCabinetImpulses.h"
#include "CorvaneTrion/modules/amps/tolvikHexanplusPreset.h"
#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "dsp/circuit/qvxcLtpPowerStage.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcPresence.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxcBlockRamp.h"
#include "dsp/filters/qvxKnobReplay.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/amp_tolvikHexanplusIds.h"

template <typename T, int Q>
class amp_tolvikHexanplus : public qvxcModuleFrame<T, Q, tolvikHexanplusPreset> {
public:
    explicit amp_tolvikHexanplus(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "amp_tolvikHexanplus"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_powerSupply, m_stageV1A, m_brightFilter, m_rhythmVoicingFilter, m_rhythmSplitFilter, m_stageV3A,
                m_outputStage, m_rhythmGain, m_leadBrightFilter, m_v2aFilter, m_v3aFilter, m_signalIO, m_transformer,
                m_channelLowPass, m_rhythmCrunchFilter, m_rhythmInputFilter, m_v2bFilter, m_presence, m_stageV1B,
                m_stageV2A, m_stageV2B, m_stageV5B, m_stageV5A, m_stageRhythmTriode, m_stageV6B, m_ltpPositive,
                m_ltpNegative, m_v5aFilter1, m_v5aFilter2, m_v5aFilter3, m_leadTonestack, m_rhythmTonestack,
                m_rhythmFilter1, m_rhythmFilter2, m_crunchFilter1, m_crunchFilter2, m_crunchFilter3, m_leadFilter1,
                m_leadFilter2, m_leadFilter3, m_v1bFilter1, m_v1bFilter2, m_v5bFilter1, m_v5bFilter2, m_v5bFilter3,
                m_v5bFilter4);
        std::fill(std::begin(m_feedbackMemory), std::end(m_feedbackMemory), T(0));
    }
    int32_t getCategory() override { return QVX_CATEGORY_AMPS; }
    std::string getDefaultCabinet() override { return qvxCabinetImpulseFile(qvxCabinetImpulse::HexanB); }
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // count samples of process's block from sample from on, in the build of
    // the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count, int32_t channelCount);
    int32_t fillTweakDialog(qvxTweakBoard* board) override;

protected:
    using Binding = qvxBinding<amp_tolvikHexanplus, tolvikHexanplusPreset>;
    // A row's part: the channel whose words the knobs address.
    enum Channel : int32_t { kLead = 0, kRhythm = 1 };

    void writeDefaults() override { tolvikHexanplusWriteDefaults(this->m_state); }
    // The lead Pre pot with the 470 pF bright capacitor: the corner of the
    // bright high pass and the divider ratio at a stored setting.
    static void leadPreNetwork(float s, T* corner, T* divider);

    // Derive steps of the table's rows, for the channel whose word was set.
    void bassChanged(int32_t channel);
    void midChanged(int32_t channel);
    void trebleChanged(int32_t channel);
    void postChanged(int32_t channel);
    void preChanged(int32_t channel);
    void presenceChanged(int32_t channel);
    void resonanceChanged(int32_t channel);
    void outputLevelChanged(int32_t);
    void channelChanged(int32_t);
    void crunchChanged(int32_t);
    // The rhythm channel's Pre pot, bright and voicing filters from the
    // record; run whichever channel plays.
    void rhythmVoicingChanged(int32_t);

    static qvxcTonestackParams& stackOf(tolvikHexanplusPreset& s, int32_t channel)
    {
        return channel == kRhythm ? s.rhythmTonestack : s.leadTonestack;
    }
    static float& bassWord(tolvikHexanplusPreset& s, int32_t channel) { return stackOf(s, channel).bass; }
    static float& midWord(tolvikHexanplusPreset& s, int32_t channel) { return stackOf(s, channel).mid; }
    static float& trebleWord(tolvikHexanplusPreset& s, int32_t channel) { return stackOf(s, channel).treble; }
    static float& postWord(tolvikHexanplusPreset& s, int32_t channel)
    {
        return channel == kRhythm ? s.rhythmPost : s.leadPost;
    }
    static float& preWord(tolvikHexanplusPreset& s, int32_t channel)
    {
        return channel == kRhythm ? s.rhythmPre : s.leadPre;
    }
    static float& presenceWord(tolvikHexanplusPreset& s, int32_t channel)
    {
        return channel == kRhythm ? s.rhythmPresence : s.leadPresence;
    }
    static float& resonanceWord(tolvikHexanplusPreset& s, int32_t channel)
    {
        return channel == kRhythm ? s.rhythmResonance : s.leadResonance;
    }
    static float& outputLevelWord(tolvikHexanplusPreset& s, int32_t) { return s.outputAdjust; }
    static int32_t& rhythmChannelWord(tolvikHexanplusPreset& s, int32_t) { return s.rhythmChannel; }
    static int32_t& brightWord(tolvikHexanplusPreset& s, int32_t) { return s.bright; }
    static int32_t& crunchWord(tolvikHexanplusPreset& s, int32_t) { return s.crunch; }

    // One table per channel, the same rows on that channel's words: the
    // playing channel's table answers.
    static constexpr std::array<Binding, 15> channelBindings(int32_t channel)
    {
        using namespace amp_tolvikHexanplusIds;
        using K = amp_tolvikHexanplus;
        const int32_t c = channel;
        return {{
            {.id = kBass, .part = c, .number = bassWord, .derive = &K::bassChanged},
            {.id = kAmpBass, .part = c, .number = bassWord, .derive = &K::bassChanged},
            {.id = kMid, .part = c, .number = midWord, .derive = &K::midChanged},
            {.id = kAmpMid, .part = c, .number = midWord, .derive = &K::midChanged},
            {.id = kTreble, .part = c, .number = trebleWord, .derive = &K::trebleChanged},
            {.id = kAmpTreble, .part = c, .number = trebleWord, .derive = &K::trebleChanged},
            {.id = kPost, .part = c, .number = postWord, .derive = &K::postChanged},
            {.id = kOutputLevel, .part = c, .number = outputLevelWord, .derive = &K::outputLevelChanged},
            {.id = kOutputAdjust, .part = c, .number = outputLevelWord, .derive = &K::outputLevelChanged},
            {.id = kPre, .part = c, .number = preWord, .derive = &K::preChanged},
            {.id = kRhythmChannel, .part = c, .onOff = rhythmChannelWord, .derive = &K::channelChanged},
            {.id = kBright, .part = c, .onOff = brightWord, .derive = &K::rhythmVoicingChanged},
            {.id = kCrunch, .part = c, .onOff = crunchWord, .derive = &K::crunchChanged},
            {.id = kAmpPresence, .part = c, .number = presenceWord, .derive = &K::presenceChanged},
            {.id = kAmpResonance, .part = c, .number = resonanceWord, .derive = &K::resonanceChanged},
        }};
    }
    static const std::array<Binding, 15> kBindings[2];  // by Channel

    qvxcPowerSupply<T, Q> m_powerSupply;
    qvxcTube3<T, Q> m_stageV1A;
    qvxcTube3<T, Q> m_stageV1B, m_stageV2A, m_stageV2B, m_stageV5B, m_stageV5A;  // lead channel
    qvxcTube3<T, Q> m_stageRhythmTriode, m_stageV6B;                             // rhythm channel
    qvxcGenfilter<T, Q> m_brightFilter;                                          // rhythm, follows the bright switch
    qvxcGenfilter<T, Q> m_rhythmVoicingFilter;                                   // rhythm, follows crunch and Pre
    qvxcGenfilter<T, Q> m_rhythmSplitFilter;                                     // rhythm, behind the Pre pot
    qvxcTube3<T, Q> m_stageV3A;
    qvxcTube3<T, Q> m_ltpPositive, m_ltpNegative;
    qvxcTube3<T, Q> m_outputStage;
    qvxcSignalSplit<T, Q> m_rhythmGain;  // rhythm Pre pot with its capacitor
    T m_leadPreDivider = T(0);
    qvxcFollowedGain<T> m_leadPreFollow{m_leadPreDivider};
    qvxcGenfilter<T, Q> m_leadBrightFilter;  // high pass, corner follows the lead Pre
    qvxcGenfilter<T, Q> m_v2aFilter;
    qvxcGenfilter<T, Q> m_v5aFilter1, m_v5aFilter2, m_v5aFilter3;
    qvxcGenfilter<T, Q> m_v3aFilter;
    qvxcTonestack<T, Q> m_leadTonestack, m_rhythmTonestack;
    qvxcSignalIO<T, Q> m_signalIO;
    T m_leadPostLevel = T(0), m_rhythmPostLevel = T(0);
    qvxcFollowedGain<T> m_leadPostFollow{m_leadPostLevel};
    qvxcFollowedGain<T> m_rhythmPostFollow{m_rhythmPostLevel};
    bool m_rhythmChannel = false;
    bool m_crunch = false;
    T m_outputLevel = T(0);
    qvxcFollowedGain<T> m_outputFollow{m_outputLevel};
    // Pre, tone, presence and resonance derive filters: a host's ramp of them
    // is sent again through the setter in sub-blocks.
    qvxKnobReplay m_knobReplay;
    qvxcTransformer<T, Q> m_transformer;
    T m_feedbackMemory[2] = {T(0), T(0)};
    T m_feedbackGain = T(0);
    qvxcLtpPowerStage<T, Q> m_powerStage{m_ltpPositive, m_ltpNegative, m_outputStage, m_powerSupply, m_transformer};
    qvxcGenfilter<T, Q> m_rhythmFilter1, m_rhythmFilter2;                   // rhythm, crunch off
    qvxcGenfilter<T, Q> m_crunchFilter1, m_crunchFilter2, m_crunchFilter3;  // rhythm, crunch on
    // Last of the crunch set and first of the lead channel: one filter, one
    // history, whichever channel runs it.
    qvxcGenfilter<T, Q> m_channelLowPass;
    qvxcGenfilter<T, Q> m_rhythmCrunchFilter;
    qvxcGenfilter<T, Q> m_rhythmInputFilter;
    qvxcGenfilter<T, Q> m_leadFilter1, m_leadFilter2, m_leadFilter3;
    qvxcGenfilter<T, Q> m_v1bFilter1, m_v1bFilter2;
    qvxcGenfilter<T, Q> m_v2bFilter;
    qvxcGenfilter<T, Q> m_v5bFilter1, m_v5bFilter2, m_v5bFilter3, m_v5bFilter4;
    qvxcPresence<T, Q> m_presence;
};
