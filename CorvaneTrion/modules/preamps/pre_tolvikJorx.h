// The three-channel Jorx amplifier circuit: Clean, Crunch and Ultra channels
// over six preamp triodes with a tone stack each, a noise gate in the
// high-gain path, a long-tailed-pair phase inverter, push-pull pentodes on a
// sagging supply, and an output transformer whose secondary feeds back
// through the presence and resonance network.
#pragma once

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/modules/parts/tolvikJorxPreset.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/pre_tolvikJorxIds.h"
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
class pre_tolvikJorx : public qvxcModuleFrame<T, Q, tolvikJorxPreset> {
public:
    explicit pre_tolvikJorx(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "pre_tolvikJorx"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_signalIO, m_noiseGate, m_powerSupply, m_tubes, m_tonestacks, m_cleanFilters, m_cleanVolume,
                m_driveFilters, m_transformer, m_presenceSplit, m_resonanceFilter);
        std::fill(std::begin(m_feedback), std::end(m_feedback), T(0));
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
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    // The noise gate's sets for a new noise control, off the lock.
    void deriveParameter(int32_t id, float f, int32_t i, bool b) override;

    // The selected channel's knobs into the components.
    void applyParameters();

protected:
    enum Tube { V1A, V1B, V2A, V2B, V3A, V3B, LTP_POSITIVE, LTP_NEGATIVE, OUTPUT };
    enum Channel { CLEAN, CRUNCH, ULTRA };

    void writeDefaults() override { tolvikJorxWriteDefaults(this->m_state); }
    // The preparation itself; OnPrepare wraps it in the module's own scope.
    void prepareCircuit();
    // Whether a channel's select word is on; with none on, the Crunch
    // channel counts as selected, since that is the one the chain plays.
    bool selected(Channel c) const { return selectedIn(this->m_state, c); }
    static bool selectedIn(const tolvikJorxPreset& s, Channel c);
    // The last selected channel: the one whose knobs read back.
    static Channel lastSelected(const tolvikJorxPreset& s);
    void setResonance(float v);
    qvxcTonestackParams& stackRecord(Channel c) { return stackRecordIn(this->m_state, c); }
    static qvxcTonestackParams& stackRecordIn(tolvikJorxPreset& s, Channel c);
    static float& firstGainIn(tolvikJorxPreset& s, Channel c);

    // Derive steps of the table's rows. A tone or first-gain knob is stored
    // in the last selected channel's word; the knob's step gives it to every
    // other selected channel (a damaged record may select several) before
    // the components follow.
    void bassChanged(int32_t) { toneKnobChanged(&qvxcTonestackParams::bass); }
    void midChanged(int32_t) { toneKnobChanged(&qvxcTonestackParams::mid); }
    void trebleChanged(int32_t) { toneKnobChanged(&qvxcTonestackParams::treble); }
    void toneKnobChanged(float qvxcTonestackParams::*knob);
    void firstGainChanged(int32_t);
    void channelSelected(int32_t c);
    void masterChanged(int32_t);
    void outputLevelChanged(int32_t);
    void noiseGateChanged(int32_t);
    void presenceChanged(int32_t);
    void resonanceChanged(int32_t) { setResonance(qvxSanitizedFloat(this->m_state.resonance)); }

    qvxcSignalIO<T, Q> m_signalIO;           // input and output shaping
    qvxcDiodeGate<T, Q> m_noiseGate;         // between V2A and V2B
    qvxcPowerSupply<T, Q> m_powerSupply;     // drained by the output stage
    qvxcTube3<T, Q> m_tubes[9];              // in record order, see Tube
    qvxcTonestack<T, Q> m_tonestacks[3];     // Clean, Crunch, Ultra
    qvxcGenfilter<T, Q> m_cleanFilters[4];   // C1..C4 after V1A
    qvxcSignalSplit<T, Q> m_cleanVolume;     // Clean gain pot
    qvxcGenfilter<T, Q> m_driveFilters[18];  // D1..D18 (index 0..17)
    qvxcTransformer<T, Q> m_transformer;     // output transformer
    qvxcLtpPowerStage<T, Q> m_powerStage{m_tubes[LTP_POSITIVE], m_tubes[LTP_NEGATIVE], m_tubes[OUTPUT], m_powerSupply,
                                         m_transformer};
    qvxcSignalSplit<T, Q> m_presenceSplit;  // presence network in the loop
    qvxcGenfilter<T, Q> m_resonanceFilter;  // resonance shelf in the loop
    T m_feedback[2] = {T(0), T(0)};         // per channel, last sample's loop signal
    T m_feedbackGain = T(0);                // loop gain
    T m_masterGain = T(0);                  // master taper before the inverter
    T m_outputGain = T(0);                  // exp((outputAdjust - 55) / 8.656)
    // The gains the loop reads and the knobs whose setters derive filters
    // and pots, as the blocks move them.
    qvxcFollowedGain<T> m_outputFollow{m_outputGain};
    qvxcFollowedGain<T> m_masterFollow{m_masterGain};
    qvxKnobReplay m_knobReplay;
    bool m_cleanActive = false;  // the chain's channel
    bool m_crunchActive = false;
    bool m_ultraActive = false;
    T m_secondGain = T(0);  // second gain knob taper, before V3A
    qvxcFollowedGain<T> m_secondGainFollow{m_secondGain};
    qvxcDiodeGate<T, Q> m_stagedGate;  // designed by the noise control's setter off the lock
    bool m_bGateStaged = false;        // m_stagedGate waits to be taken over

private:
    static float& bassWord(tolvikJorxPreset& s, int32_t) { return stackRecordIn(s, lastSelected(s)).bass; }
    static float& midWord(tolvikJorxPreset& s, int32_t) { return stackRecordIn(s, lastSelected(s)).mid; }
    static float& trebleWord(tolvikJorxPreset& s, int32_t) { return stackRecordIn(s, lastSelected(s)).treble; }
    static float& firstGainWord(tolvikJorxPreset& s, int32_t) { return firstGainIn(s, lastSelected(s)); }
    static int32_t& selectWord(tolvikJorxPreset& s, int32_t c);
    static float& masterWord(tolvikJorxPreset& s, int32_t) { return s.master; }
    static float& outputLevelWord(tolvikJorxPreset& s, int32_t) { return s.outputAdjust; }
    static float& noiseGateWord(tolvikJorxPreset& s, int32_t) { return s.noiseGate.potSetting; }
    static float& presenceWord(tolvikJorxPreset& s, int32_t) { return s.presence; }
    static float& resonanceWord(tolvikJorxPreset& s, int32_t) { return s.resonance; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};
