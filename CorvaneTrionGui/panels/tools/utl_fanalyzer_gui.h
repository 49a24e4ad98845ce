// The spectrum analyser's panel. The module only keeps the newest samples;
// the panel fetches 4096 of the first channel, windows them (Hann), takes a
// 4096-point real FFT and shows the first 2048 bins in dB (floor -192 dB)
// as the live curve, or their running mean. Three hold buttons freeze the
// shown spectrum as reference curves; the dB scale shifts and the frequency
// axis bends with two knobs.
//
// A 50 ms repeating timer counts down: a computation on every tick, on every
// tenth in slow mode; the first 1.5 s after the panel is built, and 0.7 s
// after the module or the graph comes back, nothing is computed. Everything
// is allocated once (the spectrum buffer at the first computation): a tick
// allocates nothing. GUI thread only; the samples are copied under the
// engine lock, and the transform runs outside it.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"
#include "CorvaneTrionGui/panels/tools/utl_tuner_gui.h"
#include "dsp/convolver/FFTReal.h"
#include "dsp/convolver/qvxFFTWork.h"

#include <wx/timer.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

class qvxControl;
class qvxGraph;
class qvxPushButton;
class wxScrollEvent;

class utl_fanalyzer_gui : public qvxPanelFrame {
public:
    static constexpr int kTimerId = 100;
    static constexpr int kTimerInterval = 50;    // ms, repeating
    static constexpr int32_t kLength = 4096;     // transform length
    static constexpr int32_t kBins = 2048;       // bins shown
    static constexpr int32_t kInputSize = 4104;  // samples held for the request
    static constexpr float kFloorDb = -192.0f;
    static constexpr float kScaleDb = 96.0f;  // height of the dB scale
    static constexpr int32_t kFirstCountdown = 30;
    static constexpr int32_t kIdleCountdown = 15;
    static constexpr int32_t kSlowCountdown = 10;

    utl_fanalyzer_gui(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                      const wxPoint& position);
    ~utl_fanalyzer_gui() override;

    int getButtonFlags() override { return QVX_TOOL_BUTTON_FLAGS; }
    wxString getBackgroundName() override { return "utl_fanalyzer_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnTimerSpectrum(wxTimerEvent& event);
    void OnKnobAlinearity(wxScrollEvent& event);
    void OnKnobDbOffset(wxScrollEvent& event);
    void OnButtonHold1(wxCommandEvent& event);
    void OnButtonHold2(wxCommandEvent& event);
    void OnButtonHold3(wxCommandEvent& event);
    void OnButtonBuildMean(wxCommandEvent& event);
    void OnButtonSlow(wxCommandEvent& event);

    // One timer tick.
    void spectrumTick();
    // One computation: the module's samples into m_pDisplay (live or mean).
    void computeSpectrum();
    // The module's internal rate; 0 without a module.
    float moduleRate();

    wxTimer* m_pTimer = nullptr;  // owned; null until the controls exist
    qvxGraph* m_pGraph = nullptr;
    qvxControl* m_pAlinearity = nullptr;  // 41
    qvxControl* m_pDbOffset = nullptr;    // 50
    qvxPushButton* m_pHold1 = nullptr;
    qvxPushButton* m_pHold2 = nullptr;
    qvxPushButton* m_pHold3 = nullptr;
    qvxPushButton* m_pBuildMean = nullptr;         // 49
    qvxPushButton* m_pRealtime = nullptr;          // the live curve shown
    qvxPushButton* m_pSlow = nullptr;              // 137
    std::unique_ptr<FFTReal<float>> m_pFFT;        // length 4096
    std::unique_ptr<qvxFFTWork<float>> m_pWindow;  // Hann over 4095 intervals
    struct AlignedFree {
        void operator()(float* p) const { std::free(p); }
    };
    std::unique_ptr<float[], AlignedFree> m_spectrum;  // 4096 floats, 32-byte aligned; from the first computation
    int32_t m_spectrumSize = 0;                        // floats in m_spectrum
    std::unique_ptr<float[]> m_pInput;                 // kInputSize; the first 4096 are used
    std::unique_ptr<float[]> m_pDisplay;               // 2048: what the live curve shows and the holds copy
    std::unique_ptr<float[]> m_pMeanSum;               // 2048: sum of dB spectra for the mean
    int32_t m_iMeanCount = 0;
    int32_t m_iCountdown = kFirstCountdown;
    bool m_bBusy = false;  // a computation runs

private:
    void hold(qvxPushButton* button, int curve, const wxColour& colour);
    void setOffsetScale(float offset);

    wxDECLARE_EVENT_TABLE();
};
