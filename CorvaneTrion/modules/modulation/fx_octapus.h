// fx_octapus: an octave below the played note, as a frequency divider makes
// it. A band pass isolates the fundamental, each accepted rising zero crossing
// toggles a flip-flop, and the square wave it gives (one cycle per two of the
// input, its amplitude the input's peak over the previous cycle) passes a tone
// low pass into the mix. Every 8192 analysis samples a spectrum of the
// channel moves the band pass to the strongest low partial that passes an
// octave check; above 44.1 kHz the analysis takes every n-th sample, so it
// spans the same time and resolves the same partials at every rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/fx_octapusIds.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/convolver/FFTReal.h"
#include "dsp/convolver/qvxFFTWork.h"
#include "dsp/filters/qvxcGenfilter.h"

#pragma pack(push, 4)
struct fx_octapusPreset {
    float dryLevel;       // dB
    float octaveLevel;    // dB
    float toneFrequency;  // Hz
    float toneQ;
    uint8_t reserved16[32];
};
#pragma pack(pop)
QVX_RECORD_SIZE(fx_octapusPreset, 48);

template <typename T, int Q>
class fx_octapus : public qvxcModuleFrame<T, Q, fx_octapusPreset> {
public:
    static constexpr int32_t kPoints = 8192;  // analysis length

    explicit fx_octapus(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "fx_octapus"; }
    int32_t getCategory() override { return QVX_CATEGORY_STOMP_BOXES; }
    void OnPrepare() override;
    // OnRest: the NaN rule's return to rest; see qvxcModuleCore.
    void OnRest() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;

    std::vector<T> m_analysis[2];  // kPoints + 100 samples per channel
    int32_t m_writePos[2] = {};
    int32_t m_analysisStep = 1;   // samples per analysis sample: fs / 44100, rounded
    int32_t m_stepPhase[2] = {};  // samples until the next analysis sample
    std::vector<T> m_spectrum;    // packed transform of an analysis
    std::vector<T> m_weighted;    // |X_j| / j^2, j < kPoints / 2
    std::unique_ptr<FFTReal<T>> m_pFFT;
    qvxFFTWork<T> m_window;               // Hann
    qvxcGenfilter<T, Q> m_bandPass[2];    // follows each channel's fundamental
    qvxcGenfilter<T, Q> m_inputLow;       // 600 Hz
    qvxcGenfilter<T, Q> m_inputHigh;      // 80 Hz
    qvxcGenfilter<T, Q> m_tone;           // smooths the square wave
    qvxcGenfilter<T, Q> m_dcBlock;        // 3 Hz: drains the level the divider holds when it stops
    double m_counter[2] = {};             // samples since the prepare
    double m_lastCrossing[2] = {-1, -1};  // samples; -1 none yet
    double m_lastAccepted[2] = {};        // samples: the last crossing that toggled, or the last stop
    double m_longestPeriod = 882;         // samples of 50 Hz, under the slowest fundamental the divider takes
    T m_periodPeak[2] = {};               // largest |input| since the last rising crossing
    T m_previous[2] = {};                 // band-passed sample before
    T m_smoothed[2] = {};                 // frequency estimate, Hz
    T m_peak[2] = {};                     // running peak of the input level
    T m_held[2] = {};                     // the square wave's amplitude
    T m_octave[2] = {};                   // the square wave's present level
    bool m_flip[2] = {};
    bool m_running[2] = {};               // toggling since its last start; false once stopped
    T m_octaveGain = T(0);
    T m_dryGain = T(0);

protected:
    void writeDefaults() override;

private:
    // Input peaks under this (-54 dBFS) in a period are no note.
    static constexpr T kGate = T(0.002);

    void analyse(int c);
    void crossing(int c, T w);
    void stop(int c);

    // Derive steps: the gains and the tone low pass to the stored words, sanitised.
    void dryLevelChanged(int32_t);
    void octaveLevelChanged(int32_t);
    void toneFrequencyChanged(int32_t) { m_tone.setFrequency(T(qvxSanitizedFloat(this->m_state.toneFrequency))); }
    void toneQChanged(int32_t) { m_tone.setQ(T(qvxSanitizedFloat(this->m_state.toneQ))); }

    static float& dryLevelWord(fx_octapusPreset& s, int32_t) { return s.dryLevel; }
    static float& octaveLevelWord(fx_octapusPreset& s, int32_t) { return s.octaveLevel; }
    static float& toneFrequencyWord(fx_octapusPreset& s, int32_t) { return s.toneFrequency; }
    static float& toneQWord(fx_octapusPreset& s, int32_t) { return s.toneQ; }

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void fx_octapus_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class fx_octapus<float, 0>;
extern template class fx_octapus<double, 1>;
