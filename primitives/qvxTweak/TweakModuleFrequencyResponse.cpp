/*
 * Measures a module's impulse response and plots its level and phase against frequency, with a
 * slider that bends the frequency axis. Create builds the graph and the slider, so it has to run
 * before set, which takes the measurement and fills the graph. The bend is held in
 * s_graphAlinearityX: the slider handler writes it and set applies it again, so a new measurement
 * keeps the chosen view.
 */
#include "primitives/qvxAudioPlugin/Xi_miscCoreAccess.h"
#include "primitives/qvxGraph/qvxGraph.h"
#include "primitives/qvxMessage/qvxLog.h"
#include "primitives/qvxSlider/qvxSlider.h"
#include "primitives/qvxTweak/qvxMeasurePages.h"
#include "primitives/qvxTweak/qvxMeasureRun.h"
#include "primitives/qvxTweak/qvxTweakSupport.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleFrequencyResponse, wxDialog);

wxBEGIN_EVENT_TABLE(TweakModuleFrequencyResponse, wxDialog)
    EVT_BUTTON(10001, TweakModuleFrequencyResponse::OnRefreshClick)
    EVT_COMMAND_SCROLL(10000, TweakModuleFrequencyResponse::OnSliderScroll)
wxEND_EVENT_TABLE()

TweakModuleFrequencyResponse::TweakModuleFrequencyResponse() = default;

TweakModuleFrequencyResponse::TweakModuleFrequencyResponse(wxWindow* parent, wxWindowID id, const wxString& caption,
                                                           const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool TweakModuleFrequencyResponse::Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                                          const wxPoint& pos, const wxSize& size, long style)
{
    m_pModule = nullptr;
    m_pGraph = nullptr;
    m_pAlinearitySlider = nullptr;
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    CreateControls();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    // Centred last, because SetSizeHints has just fitted the dialog to its contents and the
    // position depends on the final size.
    Centre(wxBOTH);
    return true;
}

void TweakModuleFrequencyResponse::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL, 5);
    row->Add(new wxButton(this, 10001, wxGetTranslation("Refresh")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // wxDialog closes itself on wxID_CANCEL, so this button needs no entry in the event table.
    auto* done = new wxButton(this, wxID_CANCEL, wxGetTranslation("Done"));
    done->SetDefault();
    row->Add(done, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_pGraph = new qvxGraph(this, 10032, wxDefaultPosition, wxSize(500, 400), wxNO_BORDER, wxDefaultValidator,
                            "control");
    // Starting values only: set replaces the X value with the remembered bend.
    m_pGraph->setXLinearity(0, 5.0f);
    m_pGraph->setYLinearity(0, -1.0f);
    m_pGraph->setType(0);
    m_pGraph->setBitmapPath("skins");
    top->Add(m_pGraph, 0, wxEXPAND | wxALL, 5);

    m_pAlinearitySlider = qvxTweakSlider(this, 10000, wxSize(500, 16), -1.0f, 1, 1.0f, "", 12.0f, 1.0f, "%.02f");
    top->Add(m_pAlinearitySlider, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

void TweakModuleFrequencyResponse::set(Xi_miscCoreAccess* module)
{
    QVX_SCOPE("TweakModuleFrequencyResponse::set");
    m_pModule = module;
    if (!module)
        return;
    // Constructed before the module is measured and finished only after the curves have been
    // handed to the graph.
    qvxMeasureSkip skip(module);
    const float rate = module->getSampleRate();
    m_pGraph->setXTitle("Hz", 0);
    m_pGraph->setYTitle("dB", 0);
    m_pGraph->setYTitle("Phase", 1);
    // The axis ends at half the sample rate, the highest frequency the signal can hold: 22050 Hz
    // at a rate of 44100.
    m_pGraph->setXRange(0, 0.0f, rate * 0.5f);
    m_pGraph->setXLinearity(0, s_graphAlinearityX);
    m_pGraph->setXLinearity(1, s_graphAlinearityX);
    m_pGraph->setAxisColour(1, wxColour(155, 0, 0));
    m_pAlinearitySlider->setValue(s_graphAlinearityX);

    std::vector<float> level(QVX_MEASURE_FRAMES / 2), phase(QVX_MEASURE_FRAMES / 2);
    const qvxMeasureCurves curves = qvxMeasureImpulse(module, level.data(), phase.data());
    // The module's absolute gain: the range follows the curve, the curve stays.
    m_pGraph->setYRange(1, curves.phaseMin - 1.0f, curves.phaseMax + 1.0f);
    // Shows 65 dB, hung from the curve's peak: a maximum of 6 dB gives -58 to 7. The margin of 1
    // on both sides of the phase above keeps its range open for a flat curve, so a constant 0 is
    // drawn in -1 to 1.
    m_pGraph->setYRange(0, curves.levelMax - 64.0f, curves.levelMax + 1.0f);
    m_pGraph->setCurveFloat(level.data(), int(level.size()), 1, 0, wxColour(0, 0, 0), 0);
    m_pGraph->setCurveFloat(phase.data(), int(phase.size()), 1, 1, wxColour(170, 50, 50), 1);
    m_pGraph->setAxisColour(1, wxColour(160, 80, 80));
    skip.finish();
}

// Changes only the view: the curves already in the graph are redrawn and the module is not
// measured again.
void TweakModuleFrequencyResponse::OnSliderScroll(wxScrollEvent&)
{
    const float v = qvxMeasureSliderValue(m_pAlinearitySlider);
    s_graphAlinearityX = v;
    // Both X axes get the same bend, or level and phase would no longer line up at the same
    // frequency.
    m_pGraph->setXLinearity(0, v);
    m_pGraph->setXLinearity(1, v);
    m_pGraph->redraw(2);
}
