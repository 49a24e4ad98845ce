/*
 * Builds the controls the measurement pages have in common and keeps them in step with the pages'
 * settings. A choice item carries its number as client data, so one function finds the item for a
 * setting and another reads the number back. The response pages set up their axes first, then hand
 * over the curves; their slider writes one shared alinearity, which the next axis setup reads
 * again.
 */
#include "gui/tweak/qvxMeasureControls.h"

#include "widgets/graph/qvxGraph.h"
#include "widgets/controls/qvxSlider.h"
#include "gui/tweak/qvxMeasureRun.h"
#include "gui/tweak/qvxTweakSupport.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

wxButton* qvxMeasureDoneButton(wxWindow* page)
{
    // The stock cancel id lets wxDialog end the modal loop by itself, on Escape too, so a page
    // needs no handler for this button.
    auto* done = new wxButton(page, wxID_CANCEL, wxGetTranslation("Done"));
    done->SetDefault();
    return done;
}

qvxGraph* qvxMeasureGraph(wxWindow* page, wxSizer* sizer, const wxSize& size, float xLinearity, bool drawNow)
{
    auto* graph = new qvxGraph(page, 10032, wxDefaultPosition, size, wxNO_BORDER, wxDefaultValidator, "control");
    graph->setXLinearity(0, xLinearity);
    graph->setYLinearity(0, -1.0f);
    graph->setType(0);
    graph->setBitmapPath("skins");
    if (drawNow)
        graph->refresh(false);
    sizer->Add(graph, 0, wxEXPAND | wxALL, 5);
    return graph;
}

std::vector<wxChoice*> qvxMeasureChoiceRow(wxWindow* page, wxSizer* top, std::initializer_list<int> ids,
                                           int refreshId)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, 0, 5);
    std::vector<wxChoice*> choices;
    for (int id : ids)
        choices.push_back(new wxChoice(page, id));
    for (wxChoice* choice : choices)
        row->Add(choice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(20, 5, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(new wxButton(page, refreshId, wxGetTranslation("Refresh")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->Add(qvxMeasureDoneButton(page), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    return choices;
}

void qvxMeasureSelectValue(wxChoice* choice, float setting)
{
    // Clamping comes before the cast because converting an out-of-range float to int is undefined;
    // NaN and infinities look for 0. A setting of -12.5 looks for -12.
    const int wanted = std::isfinite(setting) ? int(std::clamp(setting, -1e6f, 1e6f)) : 0;
    // Without a match the loop leaves the choice's selection as it was.
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        if (int(reinterpret_cast<intptr_t>(choice->GetClientData(i))) == wanted) {
            choice->SetSelection(int(i));
            return;
        }
}

float qvxMeasureSelected(wxChoice* choice, float current)
{
    const int i = choice->GetSelection();
    // The pointer is the number itself, not an address; the signed intptr_t keeps negative values,
    // so a stored -12 comes back as -12.0.
    return i == wxNOT_FOUND ? current : float(reinterpret_cast<intptr_t>(choice->GetClientData(unsigned(i))));
}

qvxSlider* qvxMeasureAlinearitySlider(wxWindow* page, int id)
{
    return qvxTweakSlider(page, id, wxSize(500, 16), -1.0f, 1, 1.0f, "", 12.0f, 1.0f, "%.02f");
}

void qvxMeasureAlinearityScrolled(qvxGraph* graph, qvxSlider* slider)
{
    const float v = qvxMeasureSliderValue(slider);
    // Stored first, so a later refresh or another response page starts from this value.
    s_graphAlinearityX = v;
    graph->setXLinearity(0, v);
    graph->setXLinearity(1, v);
    graph->redraw(2);
}

void qvxMeasureResponseAxes(qvxGraph* graph, qvxSlider* slider, float rate)
{
    graph->setXTitle("Hz", 0);
    graph->setYTitle("dB", 0);
    graph->setYTitle("Phase", 1);
    // At a rate of 44100 the axis ends at 22050 Hz.
    graph->setXRange(0, 0.0f, rate * 0.5f);
    graph->setXLinearity(0, s_graphAlinearityX);
    graph->setXLinearity(1, s_graphAlinearityX);
    graph->setAxisColour(1, wxColour(155, 0, 0));
    // The setting may have changed since this slider was built.
    slider->setValue(s_graphAlinearityX);
}

void qvxMeasureResponseCurves(qvxGraph* graph, const std::vector<float>& level, const std::vector<float>& phase)
{
    graph->setCurveFloat(level.data(), int(level.size()), 1, 0, wxColour(0, 0, 0), 0);
    graph->setCurveFloat(phase.data(), int(phase.size()), 1, 1, wxColour(170, 50, 50), 1);
    graph->setAxisColour(1, wxColour(160, 80, 80));
}
