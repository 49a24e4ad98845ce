// utl_multi_tuner: tunes six strings at once. For each string's target note
// it takes the energy centre of a +-2 % band of a fine spectrum of the
// decimated input and reports its deviation in cents, with a ratio of how
// clearly the band stands out. Measures only while its panel is open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/frame/qvxBinding.h"
#include "CorvaneTrion/modules/frame/qvxcModuleFrame.h"
#include "CorvaneTrion/modules/tools/utl_tuner.h"
#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/utl_multi_tunerIds.h"
#include "engine/core/qvxEngineTypes.h"
#include "dsp/convolver/FFTReal.h"
#include "dsp/convolver/qvxFFTWork.h"
#include "dsp/filters/qvxcGenfilter.h"

#pragma pack(push, 4)
struct utl_multi_tunerPreset {
    double referenceA;     // kReferenceA, Hz
    int32_t mute;          // kMute: 2006 on, 0 off
    int32_t target[6];     // kTarget: note table index, 96 = not tuned
    uint32_t reserved[8];  // carried unchanged
};
#pragma pack(pop)
QVX_RECORD_SIZE(utl_multi_tunerPreset, 68);

template <typename T, int Q>
class utl_multi_tuner : public qvxcModuleFrame<T, Q, utl_multi_tunerPreset> {
public:
    static constexpr int32_t kFrame = 8192;  // decimated samples per spectrum
    static constexpr int32_t kUntuned = 96;  // the table's "-" entry

    explicit utl_multi_tuner(qvxcGenericNative<T, Q>* engine);

    const char* getModuleName() override { return "utl_multi_tuner"; }
    int32_t getCategory() override { return QVX_CATEGORY_TOOLS; }
    // Panels of older versions store four bytes more.
    bool hasStateSize(int32_t n) override { return int32_t(sizeof(utl_multi_tunerPreset)) + 4 >= n; }
    int32_t setPreset(const uint8_t* blob, int32_t length, int32_t type) override;
    void OnPrepare() override;
    void process(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount) override;
    // process's block, in the build of the sample loops it runs (qvxWideIsa.h).
    void processLoop(qvxcSampleBuffer<T>* buffers, int32_t count, int32_t channelCount);
    bool setParameter(int32_t id, float f, int32_t i, bool b) override;
    bool getParameter(int32_t id, float* f, int32_t* i, bool* b) override;
    bool getParameterText(int32_t id, std::string* text) override;

    // A string's target as a table index; anything outside the table reads
    // as not tuned.
    int32_t targetOf(int string) const;

    qvxTunerNote m_notes[97] = {};  // the tuner's 96 notes and "-"
    bool m_mute = false;            // mirror of the mute switch, read per sample
    T m_cents[6] = {};              // deviation of each string's band centre
    T m_ratio[6] = {};              // band peak against the bins a fifth below and above
    int32_t m_decimation = 1;       // D: every D-th sample enters the buffer
    int32_t m_countdown = 1;
    int32_t m_hop = 2048;        // decimated samples between spectra
    std::vector<T> m_analysis;   // decimated samples, oldest first
    std::vector<T> m_windowed;   // the frame times the window
    std::vector<T> m_spectrum;   // packed spectrum
    std::vector<T> m_magnitude;  // |X| of bins 0..4095 (bin 0: the DC term)
    int32_t m_writePosition = 0;
    FFTReal<T> m_fft{kFrame};
    qvxFFTWork<T> m_window{kFrame, qvxFFTWork<T>::kindHann};
    qvxcGenfilter<T, Q> m_lowPass{1, T(44100)};            // 600 Hz
    qvxcGenfilter<T, Q> m_highPass{1, T(44100)};           // 80 Hz: below the lowest string
    qvxcGenfilter<T, Q> m_decimationLowPass{1, T(44100)};  // 2500 Hz against aliasing

protected:
    void writeDefaults() override;

private:
    void muteChanged(int32_t) { m_mute = this->m_state.mute == QVX_SWITCH_ON; }
    void analyse();

    static const auto& bindingTable();  // the parameters as rows (qvxBinding.h)
};

void utl_multi_tuner_register(std::vector<MODULE_CORE_INFO>& cores);

extern template class utl_multi_tuner<float, 0>;
extern template class utl_multi_tuner<double, 1>;
