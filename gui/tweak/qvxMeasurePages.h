// The measurement pages: impulse response, frequency response, harmonic
// distortion, oscilloscope and transient. Each runs the live module (or, for
// the oscilloscope and the transient, a tube stage instead) on a test signal
// of its own on the GUI thread and draws what comes out in a qvxGraph.
//
// Module mode: the page raises the engine's skip counter before anything
// else, holds the engine lock only around the module's processing calls,
// releases the lock before it lowers the skip, and lowers the skip only
// after the curves are handed to the graph; the audio output stays silent
// for the whole measurement and the audio thread never waits for it.
//
// Stage mode (oscilloscope and transient given a tube stage): the module is
// only asked for its rate; the engine is neither skipped nor locked, and the
// stage, private to the caller, runs its own sample steps.
//
// The page settings (alinearity, frequencies, levels, counts) are class
// settings that outlive every page for the run of the process.
#pragma once

#include "engine/core/qvxTweakBoard.h"

#include <wx/dialog.h>

#include <cstdint>
#include <vector>

class wxChoice;
class wxStaticText;
class qvxGraph;
class qvxSlider;
class Xi_miscCoreAccess;
template <typename T, int Q>
class qvxcTube3;

// The dialog style the tweak dialog opens the measurement pages with.
constexpr long QVX_MEASURE_PAGE_STYLE = wxDEFAULT_DIALOG_STYLE;

// A measurement page's constructors and its making: the uncreated page the
// class information makes, and the page made by Create, which clears its
// control pointers and builds the page through qvxCreatePageDialog over
// CreateControls.
#define QVX_MEASURE_PAGE_CONSTRUCTORS(Page)                                                                \
    Page() = default;                                                                                      \
    Page(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition, \
         const wxSize& size = wxSize(400, 300), long style = QVX_MEASURE_PAGE_STYLE)                       \
    {                                                                                                      \
        Create(parent, id, caption, pos, size, style);                                                     \
    }                                                                                                      \
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,              \
                const wxSize& size, long style);                                                           \
    void CreateControls();

class TweakModuleIR : public wxDialog {
public:
    QVX_MEASURE_PAGE_CONSTRUCTORS(TweakModuleIR)
    // Measures the module and draws its level and phase.
    void set(Xi_miscCoreAccess* module);
    // Runs the module on a unit impulse after a second of silence; the
    // interleaved stereo result, normalised and trimmed at -48 dB of the mono
    // mix. frames 0: nothing above the threshold.
    std::vector<float> renderImpulseResponse(int32_t* frames, int32_t* channels);
    // The save of the current module's impulse response to path (the
    // extension becomes "wav"): true when the file was written.
    bool saveImpulseResponse(const wxString& path);

    Xi_miscCoreAccess* m_pModule = nullptr;   // not owned
    wxStaticText* m_pAudioText = nullptr;
    qvxGraph* m_pGraph = nullptr;
    qvxSlider* m_pAlinearitySlider = nullptr;

private:
    void OnSaveClick(wxCommandEvent&);
    void OnRefreshClick(wxCommandEvent&) { set(m_pModule); }
    void OnSliderScroll(wxScrollEvent&);
    wxDECLARE_DYNAMIC_CLASS(TweakModuleIR);
    wxDECLARE_EVENT_TABLE();
};

class TweakModuleFrequencyResponse : public wxDialog {
public:
    QVX_MEASURE_PAGE_CONSTRUCTORS(TweakModuleFrequencyResponse)
    void set(Xi_miscCoreAccess* module);

    Xi_miscCoreAccess* m_pModule = nullptr;   // not owned
    qvxGraph* m_pGraph = nullptr;
    qvxSlider* m_pAlinearitySlider = nullptr;

private:
    void OnRefreshClick(wxCommandEvent&) { set(m_pModule); }
    void OnSliderScroll(wxScrollEvent&);
    wxDECLARE_DYNAMIC_CLASS(TweakModuleFrequencyResponse);
    wxDECLARE_EVENT_TABLE();
};

class TweakModuleThdAnalysis : public wxDialog {
public:
    QVX_MEASURE_PAGE_CONSTRUCTORS(TweakModuleThdAnalysis)
    void set(Xi_miscCoreAccess* module);

    static float s_frequency;       // Hz
    static float s_levelDb;         // dB
    static int32_t s_harmonicCount; // the fundamental counted as the first

    Xi_miscCoreAccess* m_pModule = nullptr;   // not owned
    wxChoice* m_pFrequencyChoice = nullptr;
    wxChoice* m_pLevelChoice = nullptr;
    wxChoice* m_pHarmonicsChoice = nullptr;
    qvxGraph* m_pGraph = nullptr;

private:
    void OnFrequencySelected(wxCommandEvent&);
    void OnLevelSelected(wxCommandEvent&);
    void OnHarmonicsSelected(wxCommandEvent&);
    void OnRefreshClick(wxCommandEvent&) { set(m_pModule); }
    wxDECLARE_DYNAMIC_CLASS(TweakModuleThdAnalysis);
    wxDECLARE_EVENT_TABLE();
};

class TweakModuleOscilloscope : public wxDialog {
public:
    QVX_MEASURE_PAGE_CONSTRUCTORS(TweakModuleOscilloscope)
    // Measures the module, or the stage when one is given (stage mode).
    void set(Xi_miscCoreAccess* module, qvxcTube3<float, 0>* stage = nullptr);

    static float s_frequency;   // Hz
    static float s_levelDb;     // dB
    static float s_periods;     // count

    Xi_miscCoreAccess* m_pModule = nullptr;      // not owned
    qvxcTube3<float, 0>* m_pStage = nullptr;     // not owned; null: the module is measured
    wxChoice* m_pFrequencyChoice = nullptr;
    wxChoice* m_pLevelChoice = nullptr;
    wxChoice* m_pPeriodsChoice = nullptr;
    qvxGraph* m_pGraph = nullptr;

private:
    void OnFrequencySelected(wxCommandEvent&);
    void OnLevelSelected(wxCommandEvent&);
    void OnPeriodsSelected(wxCommandEvent&);
    void OnRefresh(wxCommandEvent&) { set(m_pModule, m_pStage); }
    wxDECLARE_DYNAMIC_CLASS(TweakModuleOscilloscope);
    wxDECLARE_EVENT_TABLE();
};

class TweakModuleTransient : public wxDialog {
public:
    QVX_MEASURE_PAGE_CONSTRUCTORS(TweakModuleTransient)
    ~TweakModuleTransient() override {}
    void Init();
    void set(Xi_miscCoreAccess* module, qvxcTube3<float, 0>* stage = nullptr);

    static float s_burstFrequency;    // Hz
    static float s_peakVolume;        // dB
    static float s_transientLength;   // ms: the burst halves every this long
    static float s_analysisLength;    // ms

    Xi_miscCoreAccess* m_pModule = nullptr;      // not owned
    qvxcTube3<float, 0>* m_pStage = nullptr;     // not owned; null: the module is measured
    wxChoice* m_pBurstFrequencyChoice = nullptr;
    wxChoice* m_pPeakVolumeChoice = nullptr;
    wxChoice* m_pTransientLengthChoice = nullptr;
    wxChoice* m_pAnalysisLengthChoice = nullptr;
    qvxGraph* m_pGraph = nullptr;

private:
    void OnBurstFrequencySelected(wxCommandEvent&);
    void OnPeakVolumeSelected(wxCommandEvent&);
    void OnTransientLengthSelected(wxCommandEvent&);
    void OnAnalysisLengthSelected(wxCommandEvent&);
    void OnRefresh(wxCommandEvent&) { set(m_pModule, m_pStage); }
    wxDECLARE_DYNAMIC_CLASS(TweakModuleTransient);
    wxDECLARE_EVENT_TABLE();
};

// Runs a float tube stage on count samples in place through the stage's own
// step for its configuration (0: one plate follower step; 2: the push-pull
// step on x and -x; 3: that step, then a 30 Hz high pass of this run's own).
// Without a buffer it settles the stage on count samples of silence and sets
// the high pass up for the stage's rate.
void runTubeStage(qvxcTube3<float, 0>* stage, float* buffer, int32_t count);

// The oscilloscope and transient pages over a tube stage, as the tube-stage
// page opens them: built as children of parent ("Sine wave response",
// "Transient response", 400 x 300), measured in stage mode, shown modally
// and destroyed. The stage stays the caller's.
void qvxRunStageOscilloscope(wxWindow* parent, Xi_miscCoreAccess* module, qvxcTube3<float, 0>* stage);
void qvxRunStageTransient(wxWindow* parent, Xi_miscCoreAccess* module, qvxcTube3<float, 0>* stage);

// Installs the module-mode pages as the tweak dialog's runners of their
// kinds (frequency response, distortion, oscilloscope, impulse response,
// transient).
void qvxInstallMeasurePages();
