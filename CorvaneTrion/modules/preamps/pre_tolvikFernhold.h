// The Fernhold preamp: a clean channel with a bright network and a lead
// channel with gain and volume boosts, sharing the first triode, each with
// its own tone stack, then the built-in spring reverb. The record also holds
// the power section, which this module prepares for its tweak pages but does
// not play.
#pragma once

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/modules/preamps/springReverb.h"
#include "CorvaneTrion/modules/parts/tolvikFernholdPreset.h"
#include "dsp/convolver/Xi_fftconv.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcSignalSplit.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/dynamics/qvxcDiodeGate.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxcTaper.h"
#include "dsp/filters/qvxcBlockRamp.h"
#include "dsp/filters/qvxKnobReplay.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/pre_tolvikFernholdIds.h"

template <typename T, int Q>
class pre_tolvikFernhold : public qvxcModuleFrame<T, Q, tolvikFernholdPreset> {
public:
    explicit pre_tolvikFernhold(qvxcGenericNative<T, Q>* engine);
    ~pre_tolvikFernhold() override;

    const char* getModuleName() override { return "pre_tolvikFernhold"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_signalIO, m_powerSupply, m_cleanFilter, m_leadFilter, m_leadCapFilter, m_cleanTonestack,
                m_brightSplit, m_leadTonestack, m_transformer, m_diodeGate, m_gateFilter, m_tubeV1A, m_tubeV1BNoCap,
                m_tubeV1BCap, m_tubeV2A, m_tubeV2B, m_tubeV3A, m_tubeV3B, m_tubeOutput, m_voicingFilter1,
                m_voicingFilter2, m_voicingFilter3, m_outputHighPass, m_outputLowPass);
        if (m_pReverb)
            m_pReverb->reset();
    }
    int32_t getCategory() override { return QVX_CATEGORY_PREAMPS; }
    int64_t getTailSamples() override { return m_pReverb && m_pReverb->m_enabled ? m_springTail : 0; }
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    void OnPrepare() override;
    void OnUnprepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    // count samples of every channel from sample from of the block.
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t from, int32_t count, int32_t channelCount);
    int32_t fillTweakDialog(qvxTweakBoard* board) override;
    // A clean spring for an amount that switches it off, off the lock.
    void deriveParameter(int32_t id, float f, int32_t i, bool b) override;

    // All stored controls into the playing channel's components.
    void applyParameters();

protected:
    void writeDefaults() override { tolvikFernholdWriteDefaults(this->m_state); }
    // Derive steps of the table's rows: the amount's, the level's, and every
    // other control's, which the playing channel's components follow whole.
    void reverbAmountChanged(int32_t);
    void outputLevelChanged(int32_t);
    void controlsChanged(int32_t) { applyParameters(); }
    // The preparation itself; OnPrepare wraps it in the module's own scope.
    void prepareCircuit();
    // Makes (or keeps) the spring's convolver and loads its impulse. Without
    // memory for a convolver the spring stays silent, logged once.
    void prepareSpring();
    // The input triode's preparation, in the place the circuit's order gives
    // it; the complete amplifier runs that stage in double precision.
    virtual void prepareInputStage(qvxcTubeParams* record) { m_tubeV1A.prepare(T(this->getSampleRate()), record); }
    // What setMix gets for a stored mix (the amount / 10): ten times the
    // wet level of a 0.3 log pot.
    static float springMix(float mix) { return float(T(10) * T(getTaperValue(mix / 10.0f, 0.3f))); }
    // The playing channel's tone-stack record and gain word: the channel
    // switch picks the one a tone or gain knob sets and reads.
    static qvxcTonestackParams& playingStack(tolvikFernholdPreset& s);
    static float& playingGain(tolvikFernholdPreset& s, int32_t);

    qvxcSignalIO<T, Q> m_signalIO;          // input and output shaping
    bool m_bCleanChannel = true;            // the clean channel plays
    bool m_bBright = true;                  // clean bright network
    bool m_bGainBoost = false;              // lead V1B with its cathode capacitor
    Xi_fftconv<T, Q>* m_pReverb = nullptr;  // owned; made on the first prepare
    int64_t m_springTail = 0;               // samples the spring sounds after its input stops, once loaded
    qvxcPowerSupply<T, Q> m_powerSupply;    // prepared for the tweak pages
    qvxcTube3<T, Q> m_tubeV1A, m_tubeV1BNoCap, m_tubeV1BCap, m_tubeV2A, m_tubeV2B;
    qvxcTube3<T, Q> m_tubeV3A, m_tubeV3B, m_tubeOutput;                        // prepared, not played
    qvxcGenfilter<T, Q> m_cleanFilter[5];                                      // clean channel, 1..5
    qvxcGenfilter<T, Q> m_leadFilter[12];                                      // lead channel, 1..12
    qvxcGenfilter<T, Q> m_leadCapFilter;                                       // after V1B with its capacitor
    qvxcGenfilter<T, Q> m_voicingFilter1, m_voicingFilter2, m_voicingFilter3;  // follow the volume boost
    qvxcGenfilter<T, Q> m_outputHighPass, m_outputLowPass;                     // after the reverb
    T m_outputGain = T(0);                                                     // exp((outputLevel - 5) / 8.656)
    qvxcFollowedGain<T> m_outputFollow{m_outputGain};                          // as the blocks move it
    // The knobs whose setters derive pots, tone stacks and the spring's mix,
    // moved through the block; the complete amplifier adds its own.
    qvxKnobReplay m_knobReplay;
    qvxcTonestack<T, Q> m_cleanTonestack;
    qvxcSignalSplit<T, Q> m_brightSplit;  // clean volume pot with its 270 pF
    T m_cleanVolume = T(0);               // clean volume taper
    qvxcTonestack<T, Q> m_leadTonestack;  // its source is the lead volume network
    T m_leadGain = T(0);                  // lead gain taper
    T m_leadVolume = T(0);                // lead volume divider ratio
    qvxcTransformer<T, Q> m_transformer;  // prepared for the tweak pages
    qvxcDiodeGate<T, Q> m_diodeGate;      // lead channel, after V2A
    qvxcGenfilter<T, Q> m_gateFilter;     // after the gate
    bool m_springNameInReverbs = false;   // a stored name is read from reverbs/ whatever its switch says
    springStage<T, Q> m_springStage;  // a clean spring made off the lock; then the one it replaced
    bool m_bSpringHeard = true;       // the spring may hold sound: switched on since it was last cleared

private:
    static float& bassWord(tolvikFernholdPreset& s, int32_t) { return playingStack(s).bass; }
    static float& midWord(tolvikFernholdPreset& s, int32_t) { return playingStack(s).mid; }
    static float& trebleWord(tolvikFernholdPreset& s, int32_t) { return playingStack(s).treble; }
    static int32_t& cleanChannelWord(tolvikFernholdPreset& s, int32_t) { return s.cleanChannel; }
    static int32_t& brightWord(tolvikFernholdPreset& s, int32_t) { return s.bright; }
    static int32_t& volumeBoostWord(tolvikFernholdPreset& s, int32_t) { return s.volumeBoost; }
    static int32_t& gainBoostWord(tolvikFernholdPreset& s, int32_t) { return s.gainBoost; }
    static float& outputLevelWord(tolvikFernholdPreset& s, int32_t) { return s.outputLevel; }
    static float& leadVolumeWord(tolvikFernholdPreset& s, int32_t) { return s.leadVolume; }
    static float& reverbMixWord(tolvikFernholdPreset& s, int32_t) { return s.reverb.mix; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};
