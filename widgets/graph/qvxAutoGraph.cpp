/*
 * Builds a dialog around one graph child and offers a call that fills it with one or two curves
 * and runs it modally. The float form of showAutoGraph does the work: it checks the keys, creates
 * the dialog, sets each scale and then its curve, calls the s_beforeShow hook and blocks in
 * ShowModal. The double form converts its samples and forwards to it.
 */
#include "widgets/graph/qvxAutoGraph.h"

#include <algorithm>
#include <vector>

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "widgets/graph/qvxGraph.h"

wxIMPLEMENT_DYNAMIC_CLASS(qvxAutoGraph, wxDialog);

wxBEGIN_EVENT_TABLE(qvxAutoGraph, wxDialog)
    EVT_CLOSE(qvxAutoGraph::OnClose)
wxEND_EVENT_TABLE()

namespace {

bool toolkitKeyHeld(int key) { return wxGetKeyState(static_cast<wxKeyCode>(key)); }

// One scale of a curve: range with a tenth of its span above and below.
void fillScale(qvxGraph& g, int scale, const float* values, int32_t count, float xMinimum, float xMaximum,
               float warp, const wxString& unit, const wxString& xLabel)
{
    // An empty curve keeps the range 0 to 0, because minmax_element would return the end pointer,
    // which must not be read.
    float lo = 0.0f, hi = 0.0f;
    if (count > 0) {
        const auto [mn, mx] = std::minmax_element(values, values + count);
        lo = *mn;
        hi = *mx;
    }
    const float range = hi - lo;
    g.setXTitle(xLabel, scale);
    g.setYTitle(unit, scale);
    g.setXRange(scale, xMinimum, xMaximum);
    // Samples from 2 to 12 span 10, so the axis runs from 1 to 13.
    g.setYRange(scale, lo - 0.1f * range, hi + 0.1f * range);
    g.setXLinearity(scale, warp);
}

}  // namespace

void (*qvxAutoGraph::s_beforeShow)(qvxAutoGraph*) = nullptr;
bool (*qvxAutoGraph::s_keyHeld)(int) = &toolkitKeyHeld;

qvxAutoGraph::qvxAutoGraph() = default;

qvxAutoGraph::qvxAutoGraph(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                           const wxSize& size, long style)
{
    createWindow(parent, id, title, pos, size, style);
}

bool qvxAutoGraph::createWindow(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                                const wxSize& size, long style)
{
    m_pGraph = nullptr;
    // Keeps command events of the child controls from travelling on to the dialog's parent.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, title, pos, size, style);
    buildControls();
    // Fits the dialog to its contents and makes that the minimum size, so the size passed in is
    // only a starting value. It has to follow buildControls, which installs the sizer.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void qvxAutoGraph::buildControls()
{
    auto* sizer = new wxFlexGridSizer(2, 1, 0, 0);
    SetSizer(sizer);
    // The dialog owns the graph as its child window and destroys it; m_pGraph only points at it.
    m_pGraph = new qvxGraph(this, 10001, wxDefaultPosition, wxSize(512, 400), wxBORDER_NONE);
    m_pGraph->setType(0);
    m_pGraph->setBitmapPath("skins");
    m_pGraph->setXLinearity(0, -1.0f);
    m_pGraph->setYLinearity(0, -1.0f);
    sizer->Add(m_pGraph, 0, wxEXPAND | wxALL, 5);
}

void showAutoGraph(wxWindow* parent, const float* first, int32_t count, float xMinimum, float xMaximum, int key,
                   const float* second, float warp, const wxString& firstUnit, const wxString& secondUnit,
                   const wxString& xLabel, const wxString& title)
{
    if (!parent)
        return;
    bool (*keyHeld)(int) = qvxAutoGraph::s_keyHeld ? qvxAutoGraph::s_keyHeld : &toolkitKeyHeld;
    // Return opens the window at once; any other key must be down together with Control at this
    // moment.
    if (key != qvxAutoGraph::RETURN_KEY && !(keyHeld(key) && keyHeld(WXK_CONTROL)))
        return;
    count = std::max(count, int32_t(0));
    // Lives on the stack, so the dialog and its graph are gone when this function returns.
    qvxAutoGraph window(parent, wxID_ANY, title, wxDefaultPosition, wxSize(400, 300),
                        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    qvxGraph& g = *window.m_pGraph;
    if (first) {
        fillScale(g, 0, first, count, xMinimum, xMaximum, warp, firstUnit, xLabel);
        // Redraw mode 2 asks for refresh(false). The graph copies the samples, so the caller's
        // array is not needed afterwards.
        g.setCurveFloat(first, count, 2, 0, wxColour(0, 0, 0), 0);
    }
    if (second) {
        fillScale(g, 1, second, count, xMinimum, xMaximum, warp, secondUnit, xLabel);
        g.setCurveFloat(second, count, 2, 1, wxColour(170, 50, 50), 1);
        // The axis colour also takes precedence over the curve's own colour when the graph draws
        // curve 1.
        g.setAxisColour(1, wxColour(160, 80, 80));
    }
    if (qvxAutoGraph::s_beforeShow)
        qvxAutoGraph::s_beforeShow(&window);
    window.ShowModal();
}

void showAutoGraph(wxWindow* parent, const double* first, int32_t count, float xMinimum, float xMaximum, int key,
                   const double* second, float warp, const wxString& firstUnit, const wxString& secondUnit,
                   const wxString& xLabel, const wxString& title)
{
    if (!parent)
        return;
    count = std::max(count, int32_t(0));
    // A null first array leaves count zeros for curve 0, while a null second array is passed on as
    // null and adds no curve.
    std::vector<float> a(size_t(count), 0.0f), b(second ? size_t(count) : 0);
    for (int32_t i = 0; i < count; ++i) {
        if (first)
            a[size_t(i)] = float(first[i]);
        if (second)
            b[size_t(i)] = float(second[i]);
    }
    showAutoGraph(parent, a.data(), count, xMinimum, xMaximum, key, second ? b.data() : nullptr, warp, firstUnit,
                  secondUnit, xLabel, title);
}

void qvxAutoGraph::addLabel(float x, float y, const wxString& text, bool redraw, int scale)
{
    if (m_pGraph)
        m_pGraph->setCurveLabel(x, y, text, redraw, scale);
}

// Skipping hands the event to wxDialog's own close handling, which ends the modal loop.
void qvxAutoGraph::OnClose(wxCloseEvent& event) { event.Skip(); }
