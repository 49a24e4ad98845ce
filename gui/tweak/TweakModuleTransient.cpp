/*
 * Shows a dialog that feeds a tube stage a decaying sine burst and draws the run in a graph.
 * Create clears the pointers and passes CreateControls on as the builder; set comes afterwards,
 * since building the controls clears m_pStage and set needs the graph. The choice handlers only
 * store their values in static members. set reads those values, computes the signal's constants
 * and passes a generator to qvxScopeRun, so a new choice has no effect on the graph until set runs
 * again.
 */
#include "engine/core/Xi_miscCoreAccess.h"
#include "base/core/qvxSampleUtil.h"
#include "widgets/graph/qvxGraph.h"
#include "base/message/qvxLog.h"
#include "gui/tweak/qvxMeasureControls.h"
#include "gui/tweak/qvxMeasurePages.h"
#include "gui/tweak/qvxScopeRun.h"
#include "gui/tweak/qvxTweakSupport.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cmath>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleTransient, wxDialog);

// These ids must match the literal numbers given to the controls in CreateControls, otherwise a
// control's events reach no handler.
wxBEGIN_EVENT_TABLE(TweakModuleTransient, wxDialog)
    EVT_CHOICE(10035, TweakModuleTransient::OnBurstFrequencySelected)
    EVT_CHOICE(10036, TweakModuleTransient::OnPeakVolumeSelected)
    EVT_CHOICE(10038, TweakModuleTransient::OnTransientLengthSelected)
    EVT_CHOICE(10081, TweakModuleTransient::OnAnalysisLengthSelected)
    EVT_BUTTON(10033, TweakModuleTransient::OnRefresh)
wxEND_EVENT_TABLE()

float TweakModuleTransient::s_burstFrequency = 300.0f;
// Static, so the settings outlive the dialog and the next one opens with them. Both lengths are in
// milliseconds.
float TweakModuleTransient::s_peakVolume = 0.0f;
float TweakModuleTransient::s_transientLength = 100.0f;
float TweakModuleTransient::s_analysisLength = 1000.0f;

void TweakModuleTransient::Init()
{
    m_pBurstFrequencyChoice = m_pPeakVolumeChoice = m_pTransientLengthChoice = m_pAnalysisLengthChoice = nullptr;
    m_pGraph = nullptr;
}

bool TweakModuleTransient::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                  const wxSize& size, long style)
{
    Init();
    return qvxCreatePageDialog(this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void TweakModuleTransient::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, 0, 5);
    // Two rows of five cells, filled row by row: four titles and the Done button, then the four
    // choices and Refresh. Adding a measurement means changing the column count too.
    auto* grid = new wxFlexGridSizer(2, 5, 0, 0);
    row->Add(grid, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    for (const char* title : {"Burst frequency", "Peak volume", "Transient length", "Analysis length"})
        grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation(title)), 0,
                  wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(qvxMeasureDoneButton(this), 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    m_pBurstFrequencyChoice = new wxChoice(this, 10035);
    m_pPeakVolumeChoice = new wxChoice(this, 10036);
    m_pTransientLengthChoice = new wxChoice(this, 10038);
    m_pAnalysisLengthChoice = new wxChoice(this, 10081);
    for (wxChoice* c : {m_pBurstFrequencyChoice, m_pPeakVolumeChoice, m_pTransientLengthChoice, m_pAnalysisLengthChoice})
        grid->Add(c, 0, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(new wxButton(this, 10033, wxGetTranslation("Refresh")), 0,
              wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    m_pGraph = qvxScopeGraph(this, top);

    // The lists are filled from the static values, so those have to be among the entries' numbers
    // to match one. Lengths stay in milliseconds whatever the text says: "1 sec" carries 1000.
    qvxScopeFill(m_pBurstFrequencyChoice, qvxScopeFrequencies(), s_burstFrequency);
    qvxScopeFill(m_pPeakVolumeChoice, qvxScopeLevels(), s_peakVolume);
    qvxScopeFill(m_pTransientLengthChoice,
                 {{"1 ms", 1},
                  {"2 ms", 2},
                  {"5 ms", 5},
                  {"10 ms", 10},
                  {"25 ms", 25},
                  {"50 ms", 50},
                  {"100 ms", 100},
                  {"500 ms", 500},
                  {"1000 ms", 1000}},
                 s_transientLength);
    qvxScopeFill(m_pAnalysisLengthChoice, {{"10 ms", 10}, {"100 ms", 100}, {"1 sec", 1000}, {"5 sec", 5000}},
                 s_analysisLength);
    m_pStage = nullptr;
}

void TweakModuleTransient::OnBurstFrequencySelected(wxCommandEvent&)
{
    s_burstFrequency = qvxMeasureSelected(m_pBurstFrequencyChoice, s_burstFrequency);
}

void TweakModuleTransient::OnPeakVolumeSelected(wxCommandEvent&)
{
    s_peakVolume = qvxMeasureSelected(m_pPeakVolumeChoice, s_peakVolume);
}

void TweakModuleTransient::OnTransientLengthSelected(wxCommandEvent&)
{
    s_transientLength = qvxMeasureSelected(m_pTransientLengthChoice, s_transientLength);
}

void TweakModuleTransient::OnAnalysisLengthSelected(wxCommandEvent&)
{
    s_analysisLength = qvxMeasureSelected(m_pAnalysisLengthChoice, s_analysisLength);
}

void TweakModuleTransient::set(Xi_miscCoreAccess* module, qvxcTube3<float, 0>* stage)
{
    QVX_SCOPE("TweakModuleTransient::set");
    m_pModule = module;
    m_pStage = stage;
    // Without a module there is no sample rate to work from; the pointers are stored, but nothing
    // is run.
    if (!module)
        return;
    const float rate = module->getSampleRate();
    // Real time: the analysis length in samples, and the burst halving every
    // transient length.
    const int32_t n = qvxScopeSamples(s_analysisLength * rate / 1000.0f);
    // Phase advance per sample in radians: 300 Hz at a rate of 44100 gives about 0.0427.
    const float step = s_burstFrequency * 2.0f * 3.1415927f / rate;
    const float halving = s_transientLength * rate / 1000.0f;
    // The factor that, applied once per sample, halves the amplitude after `halving` samples. 100
    // ms at 44100 is 4410 samples, which gives about 0.99984.
    const float decay = float(std::exp(std::log(0.5) / double(halving)));
    const float start = qvxDbToLin(s_peakVolume);
    qvxScopeRun(m_pGraph, module, stage, rate, n, [&](float* out) {
        // Phase and amplitude are local to the call, so each call produces the same signal from
        // its start.
        float phase = 0.0f;
        float amplitude = start;
        for (int32_t i = 0; i < n; ++i) {
            // The first quarter is silence, which shows the stage at rest before the burst. With n
            // at 44100, samples 0 to 11024 are zero. Phase and decay stand still meanwhile, so the
            // burst starts at sin(0) with its full amplitude.
            if (float(i) < 0.25f * float(n)) {
                out[i] = 0.0f;
                continue;
            }
            out[i] = std::sin(phase) * amplitude;
            phase += step;
            amplitude *= decay;
        }
    });
}
