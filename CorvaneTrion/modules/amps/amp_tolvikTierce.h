// The whole Tierce head as one rack module: three channels (Clean, Crunch,
// Ultra) over six preamp triodes with a tone stack each and a diode gate in
// the high-gain path, a long-tailed-pair phase inverter, push-pull pentodes
// on a sagging supply and the transformer that closes the feedback loop.
#pragma once

#include <algorithm>
#include <string>

#include "CorvaneTrion/modules/amps/qvxCabinetImpulses.h"
#include "CorvaneTrion/modules/amps/tolvikTiercePreset.h"
#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/amp_tolvikTierceIds.h"
#include "dsp/circuit/qvxcLtpPowerStage.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/dynamics/qvxcDiodeGate.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxcBlockRamp.h"
#include "dsp/filters/qvxKnobReplay.h"

template <typename T, int Q>
class amp_tolvikTierce : public qvxcModuleFrame<T, Q, tolvikTiercePreset> {
public:
    explicit amp_tolvikTierce(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "amp_tolvikTierce"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_io, m_diodeGate, m_supply, m_stageV1A, m_stageV1B, m_stageOutput, m_brightSplit, m_transformer,
                m_filters, m_stageV2A, m_stageV2B, m_stageV3A, m_stageV3B, m_stageLtpPositive, m_stageLtpNegative,
                m_cleanTonestack, m_crunchTonestack, m_ultraTonestack);
        std::fill(std::begin(m_feedbackSample), std::end(m_feedbackSample), T(0));
    }
    int32_t getCategory() override { return QVX_CATEGORY_AMPS; }
    std::string getDefaultCabinet() override { return qvxCabinetImpulseFile(qvxCabinetImpulse::Tierce); }
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // count samples of process's block from sample from on, in the build of
    // the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count, int32_t channelCount);
    int32_t fillTweakDialog(qvxTweakBoard* board) override;

    // The selected channel's controls into the components; the channel is
    // read from the record's words (the path reads the flags).
    void updateChannel();

protected:
    enum Filter {
        I1,
        C1,
        C2,
        S1,
        S2,
        L1,
        L2,
        L3,
        L4,
        L5,
        L6,
        L7,
        L8,
        L9,
        L10,
        L11,
        L12,
        L13,
        P1,
        P2,
        P3,
        P4,
        kFilters
    };

    void writeDefaults() override { tolvikTierceWriteDefaults(this->m_state); }

    // The channels of the record, and the knobs each keeps its own word of
    // (a row's part).
    enum Channel : int32_t { kCleanChannel, kCrunchChannel, kUltraChannel };
    enum Knob : int32_t { kBassKnob, kMidKnob, kTrebleKnob, kFirstGainKnob };
    static constexpr int32_t kChannels[] = {kCleanChannel, kCrunchChannel, kUltraChannel};

    // Whether a knob addresses channel's words: every selected channel's,
    // or the Crunch channel's, which the update configures, when none is.
    static bool addressed(const tolvikTiercePreset& s, int32_t channel);
    // The last addressed channel of Clean, Crunch, Ultra: the one a knob
    // reads back from.
    static int32_t lastAddressed(const tolvikTiercePreset& s);
    static float& knobOf(tolvikTiercePreset& s, int32_t channel, int32_t knob);
    // The second gain, a volume; the clean channel has none.
    static float* secondGainOf(tolvikTiercePreset& s, int32_t channel);

    // Derive steps of the table's rows.
    void knobChanged(int32_t knob);
    void channelSelected(int32_t channel);
    void masterChanged(int32_t);
    void outputLevelChanged(int32_t);

    static float& knobWord(tolvikTiercePreset& s, int32_t knob) { return knobOf(s, lastAddressed(s), knob); }
    static int32_t& channelWord(tolvikTiercePreset& s, int32_t channel)
    {
        return channel == kCleanChannel ? s.cleanChannel : channel == kCrunchChannel ? s.crunchChannel : s.ultraChannel;
    }
    static float& masterWord(tolvikTiercePreset& s, int32_t) { return s.master; }
    static float& outputLevelWord(tolvikTiercePreset& s, int32_t) { return s.outputLevel; }

    // Every control but the second gain, which has no word while only the
    // clean channel is selected.
    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)

    qvxcSignalIO<T, Q> m_io;
    qvxcDiodeGate<T, Q> m_diodeGate;
    qvxcPowerSupply<T, Q> m_supply;
    qvxcTube3<T, Q> m_stageV1A;
    // The first triode in double precision in both engines: its grid sees
    // the guitar directly, where the float rounding of its bias loop is heard.
    qvxcTube3<double, 1> m_stageV1B;
    qvxcTube3<T, Q> m_stageV2A, m_stageV2B, m_stageV3A, m_stageV3B;
    bool m_isClean = false;
    bool m_isCrunch = false;
    qvxcTube3<T, Q> m_stageLtpPositive, m_stageLtpNegative;
    qvxcTube3<T, Q> m_stageOutput;
    qvxcSignalSplit<T, Q> m_brightSplit;  // Clean volume with its bright capacitor
    T m_channelGain = T(0), m_channelVolume = T(0);
    qvxcFollowedGain<T> m_channelGainFollow{m_channelGain};
    qvxcFollowedGain<T> m_channelVolumeFollow{m_channelVolume};
    qvxcTonestack<T, Q> m_cleanTonestack, m_crunchTonestack, m_ultraTonestack;
    T m_masterGain = T(0);
    qvxcFollowedGain<T> m_masterFollow{m_masterGain};
    T m_outputGain = T(0);
    qvxcFollowedGain<T> m_outputFollow{m_outputGain};  // as the blocks move it
    // The tone knobs and the clean volume's pot derive settings: a host's
    // ramp of them is sent again through the setter in sub-blocks.
    qvxKnobReplay m_knobReplay;
    qvxcTransformer<T, Q> m_transformer;
    T m_feedbackSample[2] = {T(0), T(0)};
    T m_feedbackGain = T(0);
    qvxcLtpPowerStage<T, Q> m_powerStage{m_stageLtpPositive, m_stageLtpNegative, m_stageOutput, m_supply,
                                         m_transformer};
    qvxcGenfilter<T, Q> m_filters[kFilters];
};
