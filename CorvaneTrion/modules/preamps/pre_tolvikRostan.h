// The Rostan preamp: input triode, a Normal channel and a two-triode gain
// channel, the built-in spring reverb fed from the channel, a recovery triode,
// the tone stack (with its boost circuit) and a last triode.
#pragma once

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxRest.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/modules/preamps/springReverb.h"
#include "CorvaneTrion/modules/parts/tolvikRostanPreset.h"
#include "dsp/convolver/Xi_fftconv.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcTonestack.h"
#include "dsp/circuit/qvxcTube3.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "dsp/filters/qvxcBlockRamp.h"
#include "dsp/filters/qvxKnobReplay.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/pre_tolvikRostanIds.h"

template <typename T, int Q>
class pre_tolvikRostan : public qvxcModuleFrame<T, Q, tolvikRostanPreset> {
public:
    explicit pre_tolvikRostan(qvxcGenericNative<T, Q>* engine);
    ~pre_tolvikRostan() override;

    const char* getModuleName() override { return "pre_tolvikRostan"; }
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override
    {
        qvxRest(m_signalIO, m_powerSupply, m_tubeV1A, m_tubeV2A, m_tubeV2B, m_tubeV1B, m_tubeV3A, m_tonestack,
                m_postV1B, m_clean1, m_clean2, m_normalShelf, m_gain1, m_gain2, m_preHighPass, m_preLowPass, m_gain3,
                m_gain4, m_gain5, m_dry1, m_dry2, m_dry3, m_mix1, m_mix2, m_mix3);
        if (m_spring)
            m_spring->reset();
    }
    // The spring rings on as long as its impulse, behind its delay; switched
    // off (and so cleared) or never made it holds nothing.
    int64_t getTailSamples() override { return m_spring && m_spring->m_enabled ? m_springTail : 0; }
    // The amplifiers' code, although the kind is registered as a preamp.
    int32_t getCategory() override { return QVX_CATEGORY_AMPS; }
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

protected:
    void writeDefaults() override { tolvikRostanWriteDefaults(this->m_state); }
    void setNormalVolume(float v);
    void setPreGain(float v);
    void setReverbAmount(float mix);
    // The preparation itself; OnPrepare wraps it in the module's own scope.
    void prepareCircuit();
    // Makes (or keeps) the spring's convolver and loads its impulse. Without
    // memory for a convolver the spring stays silent, logged once.
    void prepareSpring();
    // The rate the spring is loaded for.
    float springRate();

    // Derive steps of the table's rows.
    void channelChanged(int32_t);
    void normalVolumeChanged(int32_t) { setNormalVolume(qvxSanitizedFloat(this->m_state.normalVolume)); }
    void preGainChanged(int32_t) { setPreGain(qvxSanitizedFloat(this->m_state.preGain)); }
    void postGainChanged(int32_t);
    void boostChanged(int32_t);
    void bassChanged(int32_t) { m_tonestack.setBass(qvxSanitizedFloat(this->m_state.tonestack.bass)); }
    void midChanged(int32_t) { m_tonestack.setMid(qvxSanitizedFloat(this->m_state.tonestack.mid)); }
    void trebleChanged(int32_t) { m_tonestack.setTreble(qvxSanitizedFloat(this->m_state.tonestack.treble)); }
    void outputLevelChanged(int32_t);
    void reverbAmountChanged(int32_t) { setReverbAmount(qvxSanitizedFloat(this->m_state.springReverb.mix)); }

    qvxcSignalIO<T, Q> m_signalIO;                                      // input level and shaping
    qvxcPowerSupply<T, Q> m_powerSupply;                                // gives the tubes' supply factor
    qvxcTube3<T, Q> m_tubeV1A;                                          // input triode
    qvxcTube3<T, Q> m_tubeV2A;                                          // gain channel, first
    qvxcTube3<T, Q> m_tubeV2B;                                          // gain channel, second
    qvxcTube3<T, Q> m_tubeV1B;                                          // recovery after the reverb mix
    qvxcTube3<T, Q> m_tubeV3A;                                          // after the tone stack
    qvxcTonestack<T, Q> m_tonestack;                                    // model 12; boost = its alternate circuit
    Xi_fftconv<T, Q>* m_spring = nullptr;                               // owned; made on the first prepare
    qvxcGenfilter<T, Q> m_clean1, m_clean2, m_normalShelf;              // Normal channel
    qvxcGenfilter<T, Q> m_gain1, m_gain2, m_preHighPass, m_preLowPass;  // gain channel, before V2A
    qvxcGenfilter<T, Q> m_gain3, m_gain4, m_gain5;                      // gain channel, after V2A
    qvxcGenfilter<T, Q> m_dry1, m_dry2, m_dry3;                         // dry path beside the reverb
    qvxcGenfilter<T, Q> m_mix1, m_mix2, m_mix3;                         // after the reverb sum
    qvxcGenfilter<T, Q> m_postV1B;                                      // after the recovery triode
    bool m_cleanOn = true;                                              // the Normal channel plays
    T m_normalGain = T(0);                                              // Normal volume taper
    T m_preGainRatio = T(0);                                            // pre-gain pot divider ratio
    T m_postGain = T(0);                                                // post-gain taper
    T m_reverbSend = T(0.0425f);  // level into the spring, the same for both channels
    T m_outputGain = T(0);        // exp((outputAdjust - 44) / 8.656)
    // The gains the loop reads and the knobs whose setters derive filters
    // and levels, as the blocks move them.
    qvxcFollowedGain<T> m_outputFollow{m_outputGain};
    qvxcFollowedGain<T> m_postGainFollow{m_postGain};
    qvxKnobReplay m_knobReplay;
    bool m_springNameInReverbs = false;  // a stored name is read from reverbs/ whatever its switch says
    springStage<T, Q> m_springStage;  // a clean spring made off the lock; then the one it replaced
    bool m_bSpringHeard = true;       // the spring may hold sound: switched on since it was last cleared
    int64_t m_springTail = 0;         // samples the spring sounds after its input stops, once loaded

private:
    static int32_t& cleanWord(tolvikRostanPreset& s, int32_t) { return s.clean; }
    static float& normalVolumeWord(tolvikRostanPreset& s, int32_t) { return s.normalVolume; }
    static float& preGainWord(tolvikRostanPreset& s, int32_t) { return s.preGain; }
    static float& postGainWord(tolvikRostanPreset& s, int32_t) { return s.postGain; }
    static int32_t& boostWord(tolvikRostanPreset& s, int32_t) { return s.boost; }
    static float& bassWord(tolvikRostanPreset& s, int32_t) { return s.tonestack.bass; }
    static float& midWord(tolvikRostanPreset& s, int32_t) { return s.tonestack.mid; }
    static float& trebleWord(tolvikRostanPreset& s, int32_t) { return s.tonestack.treble; }
    static float& outputLevelWord(tolvikRostanPreset& s, int32_t) { return s.outputAdjust; }
    static float& reverbMixWord(tolvikRostanPreset& s, int32_t) { return s.springReverb.mix; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};
