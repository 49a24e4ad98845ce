// The Hexan amplifier from input jack to output transformer: input triode,
// a lead and a rhythm channel (bright and crunch voicings), four triodes, the
// tone stack, a post-gain pot per channel, a triode, a long-tailed-pair phase
// inverter, push-pull pentodes on a sagging supply and the output transformer
// that closes the negative-feedback loop.
#pragma once

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/modules/parts/tolvikHexanPreset.h"
#include "dsp/circuit/qvxcLtpPowerStage.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcPresence.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxKnobReplay.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/pre_tolvikHexanIds.h"

template <typename T, int Q>
class pre_tolvikHexan : public qvxcModuleFrame<T, Q, tolvikHexanPreset> {
public:
    explicit pre_tolvikHexan(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "pre_tolvikHexan"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_signalIO, m_powerSupply, m_tube1, m_tube2, m_tube3, m_tube8, m_tube11, m_filter, m_rhythmSplit,
                m_leadGainShelf, m_lowpass, m_tonestack, m_transformer, m_tube4, m_tube5, m_tube6, m_tube7, m_tube9,
                m_tube10);
        std::fill(std::begin(m_feedbackState), std::end(m_feedbackState), T(0));
    }
    // The amplifiers' code, although the kind is registered as a preamp.
    int32_t getCategory() override { return QVX_CATEGORY_AMPS; }
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    // count samples of every channel from sample from of the block.
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count, int32_t channelCount);
    // processLoop's samples: in the 64-bit engine (ownRounding) with the
    // channel and the network fixed by rhythmPlays and withNetwork, in the
    // 32-bit one as its renders were made.
    template <bool ownRounding, bool rhythmPlays, bool withNetwork>
    void runChannels(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count, int32_t channelCount);
    int32_t fillTweakDialog(qvxTweakBoard* board) override;

protected:
    void writeDefaults() override { tolvikHexanWriteDefaults(this->m_state); }
    // The preparation itself; OnPrepare wraps it in the module's own scope.
    void prepareCircuit();
    void setLeadGain(float s);
    void notePlayingPost();
    void updateSwitchFilters();
    static T postRatio(float s);

    // Derive steps of the table's rows.
    void bassChanged(int32_t) { m_tonestack.setBass(qvxSanitizedFloat(this->m_state.tonestack.bass)); }
    void midChanged(int32_t) { m_tonestack.setMid(qvxSanitizedFloat(this->m_state.tonestack.mid)); }
    void trebleChanged(int32_t) { m_tonestack.setTreble(qvxSanitizedFloat(this->m_state.tonestack.treble)); }
    void inputPadChanged(int32_t) { m_inputPad = qvxSwitchIsOn(this->m_state.lowInput) ? T(0.5) : T(1); }
    void leadPostChanged(int32_t);
    void rhythmPostChanged(int32_t);
    void outputLevelChanged(int32_t);
    void leadGainChanged(int32_t) { setLeadGain(qvxSanitizedFloat(this->m_state.leadGain)); }
    void rhythmGainChanged(int32_t);
    void channelChanged(int32_t);
    void switchFiltersChanged(int32_t) { updateSwitchFilters(); }

    qvxcSignalIO<T, Q> m_signalIO;                       // input and output shaping
    qvxcPowerSupply<T, Q> m_powerSupply;                 // sags with the output stage's current
    T m_inputPad = T(1);                                 // 0.5 on the low-sensitivity input
    qvxcTube3<T, Q> m_tube1;                             // "Input stage"
    qvxcTube3<T, Q> m_tube2;                             // "Triode smallcap": lead channel
    qvxcTube3<T, Q> m_tube3;                             // "Triode largecap": rhythm channel
    bool m_bLeadPath = true;                             // always !m_bRhythm
    T m_channelGain = T(0);                              // after the channel triode
    qvxcTube3<T, Q> m_tube4, m_tube5, m_tube6, m_tube7;  // before the tone stack
    qvxcTube3<T, Q> m_tube8;                             // after the tone stack
    qvxcTube3<T, Q> m_tube9, m_tube10;                   // phase inverter halves, linked
    qvxcTube3<T, Q> m_tube11;                            // push-pull output stage
    qvxcGenfilter<T, Q> m_filter[18];                    // voicing: 0, 3..6, 9, 10 fixed; the rest follow the switches
    qvxcSignalSplit<T, Q> m_rhythmSplit;                 // rhythm gain pot with its 180 pF
    qvxcGenfilter<T, Q> m_leadGainShelf;                 // lead gain as a low shelf
    qvxcGenfilter<T, Q> m_lowpass;                       // 2 kHz after m_tube4
    qvxcTonestack<T, Q> m_tonestack;
    T m_leadPostRatio = T(0);    // lead post pot divider
    T m_rhythmPostRatio = T(0);  // rhythm post pot divider
    bool m_bRhythm = false;      // the rhythm channel plays
    T m_outputGain = T(0);       // exp((outputLevel - 38) / 8.656)
    // The gains the loop reads and the knobs whose setters derive filters,
    // as the blocks move them.
    qvxcFollowedGain<T> m_outputFollow{m_outputGain};
    qvxcFollowedGain<T> m_leadPostFollow{m_leadPostRatio};
    qvxcFollowedGain<T> m_rhythmPostFollow{m_rhythmPostRatio};
    qvxKnobReplay m_knobReplay;
    qvxcTransformer<T, Q> m_transformer;  // output transformer
    qvxcLtpPowerStage<T, Q> m_powerStage{m_tube9, m_tube10, m_tube11, m_powerSupply, m_transformer};
    T m_feedbackState[2] = {T(0), T(0)};  // per channel, last sample's scaled feedback
    T m_feedbackFactor = T(0);            // loop gain of the feedback
    // The complete amplifier's presence and resonance network in the loop;
    // without one (the preamp) the transformer's tap feeds back straight.
    qvxcPresence<T, Q>* m_feedbackNetwork = nullptr;

private:
    static float& bassWord(tolvikHexanPreset& s, int32_t) { return s.tonestack.bass; }
    static float& midWord(tolvikHexanPreset& s, int32_t) { return s.tonestack.mid; }
    static float& trebleWord(tolvikHexanPreset& s, int32_t) { return s.tonestack.treble; }
    static int32_t& lowInputWord(tolvikHexanPreset& s, int32_t) { return s.lowInput; }
    static float& leadPostWord(tolvikHexanPreset& s, int32_t) { return s.leadPost; }
    static float& rhythmPostWord(tolvikHexanPreset& s, int32_t) { return s.rhythmPost; }
    static float& outputLevelWord(tolvikHexanPreset& s, int32_t) { return s.outputLevel; }
    static float& leadGainWord(tolvikHexanPreset& s, int32_t) { return s.leadGain; }
    static float& rhythmGainWord(tolvikHexanPreset& s, int32_t) { return s.rhythmGain; }
    static int32_t& rhythmChannelWord(tolvikHexanPreset& s, int32_t) { return s.rhythmChannel; }
    static int32_t& brightWord(tolvikHexanPreset& s, int32_t) { return s.bright; }
    static int32_t& crunchWord(tolvikHexanPreset& s, int32_t) { return s.crunch; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};
