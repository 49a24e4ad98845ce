// The parts the measurement pages build alike: the Done button, the graph,
// a row of choices with Refresh and Done, a choice whose items carry their
// values, and the alinearity slider the two response pages share with its
// handler.
#pragma once

#include <wx/gdicmn.h>
#include <wx/window.h>

#include <initializer_list>
#include <vector>

class qvxGraph;
class qvxSlider;
class wxButton;
class wxChoice;
class wxSizer;

// "Done": the default button, closing the page as a cancel.
wxButton* qvxMeasureDoneButton(wxWindow* page);

// The graph of size with linear y and the given x alinearity, added to the
// sizer (expanding, 5 around); drawn once first when drawNow.
qvxGraph* qvxMeasureGraph(wxWindow* page, wxSizer* sizer, const wxSize& size, float xLinearity,
                          bool drawNow = false);

// A row added to top: a choice for each id, a gap, "Refresh" (refreshId) and
// Done. The choices in the order of their ids.
std::vector<wxChoice*> qvxMeasureChoiceRow(wxWindow* page, wxSizer* top, std::initializer_list<int> ids,
                                           int refreshId);

// Selects the first item whose value (client data) is the setting truncated;
// none when nothing matches.
void qvxMeasureSelectValue(wxChoice* choice, float setting);
// The selected item's value; current when nothing is selected.
float qvxMeasureSelected(wxChoice* choice, float current);

// The response pages' alinearity slider (1 to 12, whole steps) and what a
// move of it does: the shared setting and both x axes follow, the graph
// redrawn.
qvxSlider* qvxMeasureAlinearitySlider(wxWindow* page, int id);
void qvxMeasureAlinearityScrolled(qvxGraph* graph, qvxSlider* slider);

// The response pages' axes before a measurement: frequency to half the
// rate, level and phase, the shared alinearity on both axes and the slider.
void qvxMeasureResponseAxes(qvxGraph* graph, qvxSlider* slider, float rate);
// Their two curves drawn: level black on the first scale, phase on the second.
void qvxMeasureResponseCurves(qvxGraph* graph, const std::vector<float>& level, const std::vector<float>& phase);
