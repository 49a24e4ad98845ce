/*
 * Dialog page that measures a module's impulse response and draws its level and phase curves.
 * set() keeps the module, sets up the axes, measures and then draws, all within one qvxModuleSkip.
 * The slider handler only passes the graph and slider to a shared helper and measures nothing
 * itself.
 */
#include "engine/core/Xi_miscCoreAccess.h"
#include "engine/core/qvxEngineLock.h"
#include "widgets/graph/qvxGraph.h"
#include "base/message/qvxLog.h"
#include "widgets/controls/qvxSlider.h"
#include "gui/tweak/qvxMeasureControls.h"
#include "gui/tweak/qvxMeasurePages.h"
#include "gui/tweak/qvxMeasureRun.h"
#include "gui/tweak/qvxTweakSupport.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleFrequencyResponse, wxDialog);

wxBEGIN_EVENT_TABLE(TweakModuleFrequencyResponse, wxDialog)
    EVT_BUTTON(10001, TweakModuleFrequencyResponse::OnRefreshClick)
    EVT_COMMAND_SCROLL(10000, TweakModuleFrequencyResponse::OnSliderScroll)
wxEND_EVENT_TABLE()

bool TweakModuleFrequencyResponse::Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                                          const wxPoint& pos, const wxSize& size, long style)
{
    // Cleared before the dialog is made, because the callback handed over below fills the graph
    // and slider pointers; clearing them afterwards would lose the new controls.
    m_pModule = nullptr;
    m_pGraph = nullptr;
    m_pAlinearitySlider = nullptr;
    return qvxCreatePageDialog(this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void TweakModuleFrequencyResponse::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL, 5);
    row->Add(new wxButton(this, 10001, wxGetTranslation("Refresh")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(qvxMeasureDoneButton(this), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_pGraph = qvxMeasureGraph(this, top, wxSize(500, 400), 5.0f);
    m_pAlinearitySlider = qvxMeasureAlinearitySlider(this, 10000);
    top->Add(m_pAlinearitySlider, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

// A null module is stored as well, so the page forgets the earlier one, while the graph keeps what
// it last showed.
void TweakModuleFrequencyResponse::set(Xi_miscCoreAccess* module)
{
    QVX_SCOPE("TweakModuleFrequencyResponse::set");
    m_pModule = module;
    if (!module)
        return;
    qvxModuleSkip skip(module);
    qvxMeasureResponseAxes(m_pGraph, m_pAlinearitySlider, module->getSampleRate());

    // qvxMeasureImpulse receives bare pointers without a length, so both buffers must keep this
    // size.
    std::vector<float> level(QVX_MEASURE_FRAMES / 2), phase(QVX_MEASURE_FRAMES / 2);
    const qvxMeasureCurves curves = qvxMeasureImpulse(module, level.data(), phase.data());
    // The module's absolute gain: the range follows the curve, the curve stays.
    m_pGraph->setYRange(1, curves.phaseMin - 1.0f, curves.phaseMax + 1.0f);
    // The level window is 65 dB high and hangs from the peak: a maximum of 12 dB gives a range
    // from -52 to 13.
    m_pGraph->setYRange(0, curves.levelMax - 64.0f, curves.levelMax + 1.0f);
    qvxMeasureResponseCurves(m_pGraph, level, phase);
    // Called only after the curves are in the graph, so the skip spans both measuring and drawing.
    skip.finish();
}

void TweakModuleFrequencyResponse::OnSliderScroll(wxScrollEvent&)
{
    qvxMeasureAlinearityScrolled(m_pGraph, m_pAlinearitySlider);
}
