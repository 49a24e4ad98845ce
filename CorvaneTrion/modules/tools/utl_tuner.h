// utl_tuner: the rack's chromatic tuner. A 16384-point spectrum with an
// octave check finds the fundamental roughly and parks a narrow band pass on
// it; the band pass's rising zero crossings, interpolated and smoothed, give
// the frequency, its nearest note of a 96-note table and the deviation in
// cents. It measures only while its panel is open, and can mute the audio.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/utl_tunerIds.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/convolver/FFTReal.h"
#include "dsp/convolver/qvxFFTWork.h"
#include "dsp/filters/qvxcGenfilter.h"

#pragma pack(push, 4)
struct utl_tunerPreset {
    double referenceA;     // kReferenceA, Hz
    int32_t mute;          // kMute: 2006 on, 0 off
    uint32_t reserved[8];  // carried unchanged
};
#pragma pack(pop)
QVX_RECORD_SIZE(utl_tunerPreset, 44);

// One note of the tuner's table.
struct qvxTunerNote {
    double frequency;  // Hz
    char name[8];      // "A 0" .. "G# 7": octaves count from the table's lowest A
};

// The 96 notes from A/16 upwards in semitones.
void qvxTunerFillNotes(double referenceA, qvxTunerNote* notes);
// The note nearest to s (a tie goes to the lower one); -1 above the table.
int32_t qvxTunerNearestNote(const qvxTunerNote* notes, double s);

template <typename T, int Q>
class utl_tuner : public qvxcModuleFrame<T, Q, utl_tunerPreset> {
public:
    static constexpr int32_t kFrame = 16384;  // samples per spectrum
    static constexpr int32_t kNotes = 96;

    explicit utl_tuner(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "utl_tuner"; }
    int32_t getCategory() override { return QVX_CATEGORY_TOOLS; }
    // Panels of older versions store four bytes more.
    bool hasStateSize(int32_t n) override { return int32_t(sizeof(utl_tunerPreset)) + 4 >= n; }
    int32_t setPreset(const uint8_t* blob, int32_t length, int32_t type) override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    // Text kNoteName: the pending note's name; under the engine lock, since
    // kReferenceA rebuilds the table it reads.
    bool getParameterText(int32_t id, std::string* text) override;

    qvxTunerNote m_notes[kNotes] = {};
    bool m_mute = false;         // mirror of the mute switch, read per sample
    int32_t m_pendingName = -1;  // note whose name kNoteName answers; -1 none
    std::vector<T> m_analysis;   // channel 0's filtered samples awaiting the spectrum
    std::vector<T> m_spectrum;   // packed spectrum of the last frame
    int32_t m_writePosition = 0;
    FFTReal<T> m_fft{kFrame};
    qvxFFTWork<T> m_window{kFrame, qvxFFTWork<T>::kindHann};
    T m_coarse = T(10);                           // Hz, from the last spectrum
    T m_clarity = T(0);                           // ln(peak / half-bin + 1) of the last spectrum
    qvxcGenfilter<T, Q> m_lowPass{1, T(44100)};   // 600 Hz: overtones out of the crossings
    qvxcGenfilter<T, Q> m_highPass{1, T(44100)};  // 35 Hz: DC and rumble out
    qvxcGenfilter<T, Q> m_bandPass{1, T(44100)};  // tracks the fundamental, Q 5
    double m_sampleCount = 0;                     // channel-0 samples since the prepare
    double m_lastCrossing = -1;                   // time of the last rising crossing; -1 none yet
    T m_previous = T(1);                          // last band-passed sample
    T m_smoothed = T(80);                         // Hz
    int32_t m_noteIndex = 0;
    T m_cents = T(0);

protected:
    void writeDefaults() override;

private:
    void muteChanged(int32_t) { m_mute = this->m_state.mute == QVX_SWITCH_ON; }
    void analyse();
    void crossing(T y);

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void utl_tuner_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class utl_tuner<float, 0>;
extern template class utl_tuner<double, 1>;
