/*
 * Runs a modal dialog that compares two program curves and a probe curve on a graph and helps to
 * design three correcting filters. The installed maker creates it, curves and probe files are
 * added, and runModal shows and then destroys it. A new picture comes from updateDisplay, which
 * reads the controls into the process-wide settings, sets up the filters, has qvxBodeAnalyse fill
 * m_work and hands the result to drawCurves. The controls must exist before curves are added, or
 * the names do not reach the choosers. The dialog owns the curves in both lists.
 */
#include "devtools/qvxMultipleBodePresenter.h"

#include <algorithm>
#include <cstdlib>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "devtools/qvxBodePresenterInstall.h"
#include "devtools/qvxFilterCode.h"
#include "widgets/graph/qvxGraph.h"
#include "base/message/qvxLog.h"
#include "widgets/controls/qvxSlider.h"

// Lets wx create the dialog by its class name through the default constructor; Create has to be
// called afterwards, since that constructor builds no controls.
wxIMPLEMENT_DYNAMIC_CLASS(qvxMultipleBodePresenter, wxDialog);

namespace {

qvxBodePresenting* makePresenter(wxWindow* parent)
{
    // The dialog must live on the heap, because runModal ends with Destroy.
    return new qvxMultipleBodePresenter(parent);
}

}  // namespace

void qvxInstallBodePresenter()
{
    // Hands over just the function; a dialog is built when the maker is called, not here.
    qvxSetBodePresenterMaker(&makePresenter);
}

void qvxRemoveBodePresenter()
{
    qvxSetBodePresenterMaker(nullptr);
}

void qvxMultipleBodePresenter::runModal()
{
    // Returns once OnCloseWindow has called EndModal. Destroy then gives the dialog up, so a
    // caller must not use the object after runModal.
    ShowModal();
    Destroy();
}

// Sliders, type choosers and check boxes have no entry here: a change to them has no effect until
// the Update button makes updateDisplay read them.
wxBEGIN_EVENT_TABLE(qvxMultipleBodePresenter, wxDialog)
    EVT_CLOSE(qvxMultipleBodePresenter::OnCloseWindow)
    EVT_BUTTON(qvxMultipleBodePresenter::ID_UPDATE, qvxMultipleBodePresenter::OnUpdateDisplay)
    EVT_RADIOBOX(qvxMultipleBodePresenter::ID_DISPLAY_MODE, qvxMultipleBodePresenter::OnDisplayMode)
    EVT_BUTTON(qvxMultipleBodePresenter::ID_ENTER, qvxMultipleBodePresenter::OnEnter)
wxEND_EVENT_TABLE()

namespace {

constexpr int BORDER = 5;
const wxString FILTER_TIP = "Instead of overlaying as a separate curve, apply the filter as it would be in the program.";

// A horizontal skinned slider with its label and read-out.
qvxSlider* makeSlider(wxWindow* parent, int id, const wxString& label, const wxString& format, int width, float low,
                      float high, float value, bool logarithmic)
{
    auto* s = new qvxSlider(parent, id, wxDefaultPosition, wxSize(width, -1), wxBORDER_NONE);
    // The frequency and Q sliders ask for the logarithmic scale and get a positive value; the
    // linear dB and gain sliders get -1.
    s->fLog = logarithmic ? 6.0f : -1.0f;
    s->setType(1);
    s->setBitmapPath("skins");
    s->setVertical(false);
    s->setLabel(label);
    s->setValuePrintf(format);
    s->setMin(low);
    s->setMax(high);
    s->setValue(value);
    return s;
}

wxChoice* makeTypeChooser(wxWindow* parent, int id, bool secondOrder)
{
    // The index of an item is the filter type itself. qvxBodeFilters::setUp, the code writers and
    // the remembered settings rely on this order, so items must not be moved or inserted without
    // changing the types as well.
    wxArrayString items;
    for (const char* item : {"Select filter...", "Lowpass", "Highpass", "Lowshelf (m)", "Highshelf (m)"})
        items.Add(item);
    if (secondOrder) {
        items.Add("EQ (2nd order)");
        items.Add("Lowpass (2nd order)");
    }
    auto* c = new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, items);
    c->SetSelection(0);
    return c;
}

wxCheckBox* makeIntegrate(wxWindow* parent, int id)
{
    // Ticked, the filter is run over probe 1 in the analysis and its own response curve is left
    // out. The tick is not among the remembered settings, so it starts off in each new dialog.
    auto* c = new wxCheckBox(parent, id, "Integrate!");
    c->SetValue(false);
    c->SetToolTip(FILTER_TIP);
    return c;
}

// Selects index when the chooser has that item, else nothing.
void selectIfThere(wxChoice* c, int32_t index)
{
    // The cast to unsigned comes after the test for negative values. wxNOT_FOUND is -1, which
    // updateDisplay later refuses as a curve index and writeFilterCode reads as type 0.
    c->SetSelection(index >= 0 && unsigned(index) < c->GetCount() ? index : wxNOT_FOUND);
}

}  // namespace

// Leaves the control pointers null; no window exists until Create is called.
qvxMultipleBodePresenter::qvxMultipleBodePresenter() { Init(); }

qvxMultipleBodePresenter::qvxMultipleBodePresenter(wxWindow* parent, wxWindowID id, const wxString& caption,
                                                   const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

qvxMultipleBodePresenter::~qvxMultipleBodePresenter()
{
    // This may be the second release, after the one in OnCloseWindow; the list is empty by then
    // and nothing is deleted twice.
    releaseProgramCurves();
    for (qvxProbeCurve* c : m_probeCurves)
        delete c;
    m_probeCurves.clear();
    for (qvxAlignedDoubles& w : m_work)
        w.release();
}

// Null marks controls that are not built yet. addProgramCurve and loadProbeFile test for it before
// they append names to the choosers.
void qvxMultipleBodePresenter::Init()
{
    m_pSmooth = nullptr;
    m_pReference = m_pProbe1 = m_pProbe2 = nullptr;
    m_pDisplayMode = nullptr;
    m_pNotebook = nullptr;
    m_pType1 = m_pType2 = m_pType3 = nullptr;
    m_pFrequency1 = m_pFrequency2 = m_pFrequency3 = nullptr;
    m_pIntegrate1 = m_pIntegrate2 = m_pIntegrate3 = nullptr;
    m_pCoarseDb1 = m_pFineDb1 = m_pCoarseDb2 = m_pFineDb2 = m_pCoarseDb3 = m_pFineDb3 = nullptr;
    m_pTotalGain = nullptr;
    m_pCoarseGain = m_pFineGain = m_pQ = nullptr;
    m_pOneShotText = m_pDynamicText = m_pPosition = nullptr;
    m_pGraph = nullptr;
}

bool qvxMultipleBodePresenter::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                      const wxSize& size, long style)
{
    // Keeps command events of the dialog's controls from travelling on to the parent window's
    // handlers.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    createControls();
    // Fits the window to its contents and makes that its smallest size, so centring has to come
    // afterwards.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

// Every control gets a parent window, which deletes it; the members only point to them. The
// remembered values are put in at the end, over the starting values given to the single controls.
void qvxMultipleBodePresenter::createControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, BORDER);
    auto* column = new wxBoxSizer(wxVERTICAL);
    row->Add(column, 0, wxALIGN_CENTER_VERTICAL | wxALL, BORDER);

    // Filled row by row, four cells each: three titles and the Smooth box, then the three choosers
    // and the Update button below them.
    auto* grid = new wxFlexGridSizer(2, 4, 0, 0);
    column->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, BORDER);
    grid->Add(new wxStaticText(this, wxID_STATIC, "Reference point"), 0, wxALL, BORDER);
    grid->Add(new wxStaticText(this, wxID_STATIC, "Probe 1 (program)"), 0, wxALL, BORDER);
    auto* spiceTitle = new wxStaticText(this, wxID_STATIC, "Probe 2 (LTSpice)");
    spiceTitle->SetToolTip("The probe as reported by spice");
    grid->Add(spiceTitle, 0, wxALL, BORDER);
    m_pSmooth = new wxCheckBox(this, ID_SMOOTH, "Smooth display");
    m_pSmooth->SetValue(false);
    grid->Add(m_pSmooth, 0, wxALL, BORDER);
    m_pReference = new wxChoice(this, ID_REFERENCE);
    grid->Add(m_pReference, 0, wxEXPAND | wxALL, BORDER);
    m_pProbe1 = new wxChoice(this, ID_PROBE1);
    grid->Add(m_pProbe1, 0, wxEXPAND | wxALL, BORDER);
    m_pProbe2 = new wxChoice(this, ID_PROBE2);
    grid->Add(m_pProbe2, 0, wxEXPAND | wxALL, BORDER);
    auto* update = new wxButton(this, ID_UPDATE, "Update display!");
    // Tahoma where it exists; the toolkit takes a sans-serif face otherwise.
    update->SetFont(wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, "Tahoma"));
    grid->Add(update, 0, wxALL, BORDER);

    auto* modeRow = new wxBoxSizer(wxHORIZONTAL);
    column->Add(modeRow, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, BORDER);
    // The index of the button is the mode number that qvxBodeAnalyse and drawCurves test: 0
    // overlays the curves, 1 and 2 show a difference, and 2 adds the filter responses.
    const wxString modes[] = {"Probe 1 + Probe 2", "Probe 1 / Probe 2", "Probe 2 / Probe 1 (Filter design)"};
    m_pDisplayMode = new wxRadioBox(this, ID_DISPLAY_MODE, "Display mode", wxDefaultPosition, wxDefaultSize, 3, modes,
                                    3, wxRA_SPECIFY_COLS);
    m_pDisplayMode->SetSelection(0);
    modeRow->Add(m_pDisplayMode, 0, wxALL, BORDER);

    auto* box = new wxStaticBox(this, wxID_ANY, "Error analysis and filter design");
    auto* boxSizer = new wxStaticBoxSizer(box, wxVERTICAL);
    column->Add(boxSizer, 0, wxEXPAND | wxALL, BORDER);
    boxSizer->Add(new wxBoxSizer(wxHORIZONTAL), 0, wxALL, 0);
    m_pNotebook = new wxNotebook(box, ID_NOTEBOOK);
    boxSizer->Add(m_pNotebook, 0, wxEXPAND | wxALL, BORDER);

    // Filter 1.
    {
        auto* page = new wxPanel(m_pNotebook, ID_FILTER1_PAGE);
        auto* h = new wxBoxSizer(wxHORIZONTAL);
        page->SetSizer(h);
        auto* g = new wxFlexGridSizer(2, 0, 0);
        h->Add(g, 0, wxALL, BORDER);
        m_pType1 = makeTypeChooser(page, ID_TYPE1, false);
        g->Add(m_pType1, 0, wxALL, BORDER);
        m_pFrequency1 = makeSlider(page, ID_FREQUENCY1, "Frequency", "%.02fHz", 500, 5, 20000, 1000, true);
        g->Add(m_pFrequency1, 0, wxALL, BORDER);
        m_pIntegrate1 = makeIntegrate(page, ID_INTEGRATE1);
        g->Add(m_pIntegrate1, 0, wxALL, BORDER);
        auto* dbRow = new wxBoxSizer(wxHORIZONTAL);
        // The filter uses the sum of both sliders, so together they reach from -44 to 30 dB; the
        // fine one has the smaller span on the wider control.
        m_pCoarseDb1 = makeSlider(page, ID_COARSE_DB1, "Coarse dB", "%.02fdB", 150, -32, 18, 0, false);
        m_pFineDb1 = makeSlider(page, ID_FINE_DB1, "Fine dB", "%.02fdB", 350, -12, 12, 0, false);
        dbRow->Add(m_pCoarseDb1, 0, wxALL, BORDER);
        dbRow->Add(m_pFineDb1, 0, wxALL, BORDER);
        g->Add(dbRow, 0, wxALL, 0);
        // The width is fixed because writeFilterCode replaces the text with the current sum.
        m_pTotalGain = new wxStaticText(page, wxID_STATIC, "Total gain", wxDefaultPosition, wxSize(100, -1));
        g->Add(m_pTotalGain, 0, wxALL, BORDER);
        auto* gainRow = new wxBoxSizer(wxHORIZONTAL);
        // Summed like the dB pair, which gives a range of -56 to 6. The fine part can only lower
        // the gain.
        m_pCoarseGain = makeSlider(page, ID_COARSE_GAIN, "Coarse gain", "%.02f", 150, -40, 6, 0, false);
        m_pFineGain = makeSlider(page, ID_FINE_GAIN, "Fine gain of filter...", "%.02fdB", 350, -16, 0, 0, false);
        gainRow->Add(m_pCoarseGain, 0, wxALL, BORDER);
        gainRow->Add(m_pFineGain, 0, wxALL, BORDER);
        g->Add(gainRow, 0, wxALL, 0);
        m_pNotebook->AddPage(page, "Filter 1");
    }
    // Filter 2.
    {
        auto* page = new wxPanel(m_pNotebook, ID_FILTER2_PAGE);
        auto* h = new wxBoxSizer(wxHORIZONTAL);
        page->SetSizer(h);
        auto* g = new wxFlexGridSizer(2, 0, 0);
        h->Add(g, 0, wxALL, BORDER);
        m_pType2 = makeTypeChooser(page, ID_TYPE2, true);
        g->Add(m_pType2, 0, wxALL, BORDER);
        m_pFrequency2 = makeSlider(page, ID_FREQUENCY2, "Frequency", "%.02fHz", 500, 5, 20000, 1000, true);
        g->Add(m_pFrequency2, 0, wxALL, BORDER);
        m_pIntegrate2 = makeIntegrate(page, ID_INTEGRATE2);
        g->Add(m_pIntegrate2, 0, wxALL, BORDER);
        auto* dbRow = new wxBoxSizer(wxHORIZONTAL);
        // Reaches 2 dB higher than the coarse sliders of filters 1 and 3, so the sum here runs
        // from -44 to 32 dB.
        m_pCoarseDb2 = makeSlider(page, ID_COARSE_DB2, "dB", "%.02fdB", 150, -32, 20, 0, false);
        m_pFineDb2 = makeSlider(page, ID_FINE_DB2, "Fine dB", "%.02fdB", 350, -12, 12, 0, false);
        dbRow->Add(m_pCoarseDb2, 0, wxALL, BORDER);
        dbRow->Add(m_pFineDb2, 0, wxALL, BORDER);
        g->Add(dbRow, 0, wxALL, 0);
        // An empty cell, so that the Q slider falls in the second column under the other sliders.
        g->Add(5, 5, 0, wxALL, BORDER);
        // Read by types 5 and 6 only. The lower end stays above zero, as a logarithmic scale
        // needs.
        m_pQ = makeSlider(page, ID_Q, "Q (for EQ, LP only)", "%.02f", 500, 0.01f, 10, 0.7f, true);
        g->Add(m_pQ, 0, wxALL, BORDER);
        m_pNotebook->AddPage(page, "Filter 2");
    }
    // Filter 3.
    {
        auto* page = new wxPanel(m_pNotebook, ID_FILTER3_PAGE);
        auto* h = new wxBoxSizer(wxHORIZONTAL);
        page->SetSizer(h);
        auto* g = new wxFlexGridSizer(2, 0, 0);
        h->Add(g, 0, wxALL, BORDER);
        m_pType3 = makeTypeChooser(page, ID_TYPE3, false);
        g->Add(m_pType3, 0, wxALL, BORDER);
        m_pFrequency3 = makeSlider(page, ID_FREQUENCY3, "Frequency", "%.02fHz", 500, 5, 20000, 1000, true);
        g->Add(m_pFrequency3, 0, wxALL, BORDER);
        m_pIntegrate3 = makeIntegrate(page, ID_INTEGRATE3);
        g->Add(m_pIntegrate3, 0, wxALL, BORDER);
        auto* dbRow = new wxBoxSizer(wxHORIZONTAL);
        m_pCoarseDb3 = makeSlider(page, ID_COARSE_DB3, "Coarse dB", "%.02fdB", 150, -32, 18, 0, false);
        m_pFineDb3 = makeSlider(page, ID_FINE_DB3, "Fine dB", "%.02fdB", 350, -12, 12, 0, false);
        dbRow->Add(m_pCoarseDb3, 0, wxALL, BORDER);
        dbRow->Add(m_pFineDb3, 0, wxALL, BORDER);
        g->Add(dbRow, 0, wxALL, 0);
        m_pNotebook->AddPage(page, "Filter 3");
    }
    // One-shot source text.
    {
        auto* page = new wxPanel(m_pNotebook, ID_ONE_SHOT_PAGE, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN);
        auto* h = new wxBoxSizer(wxHORIZONTAL);
        page->SetSizer(h);
        // Filled by writeFilterCode, so it is empty until the first update.
        m_pOneShotText = new wxTextCtrl(page, ID_ONE_SHOT_TEXT, wxEmptyString, wxDefaultPosition, wxSize(500, -1),
                                        wxTE_MULTILINE | wxTE_READONLY | wxBORDER_NONE);
        h->Add(m_pOneShotText, 0, wxEXPAND | wxALL, BORDER);
        m_pNotebook->AddPage(page, "One-shot C++ code...");
    }
    // Dynamic array source text.
    {
        auto* page = new wxPanel(m_pNotebook, ID_DYNAMIC_PAGE);
        auto* h = new wxBoxSizer(wxHORIZONTAL);
        page->SetSizer(h);
        // Filled by writeDynamicCode after Enter. Entries made in earlier dialogs are still in the
        // process-wide list and show up with the next one.
        m_pDynamicText = new wxTextCtrl(page, ID_DYNAMIC_TEXT, wxEmptyString, wxDefaultPosition, wxSize(400, -1),
                                        wxTE_MULTILINE | wxTE_READONLY | wxBORDER_NONE);
        h->Add(m_pDynamicText, 0, wxEXPAND | wxALL, BORDER);
        auto* g = new wxFlexGridSizer(2, 0, 0);
        h->Add(g, 0, wxALL, BORDER);
        g->Add(new wxStaticText(page, wxID_STATIC, "Array position"), 0, wxALL, BORDER);
        // An empty cell that moves the position field and its button to the next row, below the
        // title.
        g->Add(5, 5, 0, wxALL, BORDER);
        m_pPosition = new wxTextCtrl(page, ID_POSITION);
        m_pPosition->SetToolTip("For example 0.25, 0.75 etc...");
        g->Add(m_pPosition, 0, wxALL, BORDER);
        g->Add(new wxButton(page, ID_ENTER, "Enter"), 0, wxALL, BORDER);
        m_pNotebook->AddPage(page, "Dynamic array C++ code...");
    }

    m_pGraph = new qvxGraph(this, ID_GRAPH, wxDefaultPosition, wxSize(800, 400), wxBORDER_NONE);
    m_pGraph->setXLinearity(0, 8.0f);
    m_pGraph->setYLinearity(0, -1.0f);
    m_pGraph->setType(0);
    m_pGraph->setBitmapPath("skins");
    top->Add(m_pGraph, 0, wxALL, BORDER);

    // The remembered values.
    const qvxBodeSettings& r = qvxBodeRemembered();
    m_pSmooth->SetValue(r.smooth);
    m_pDisplayMode->SetSelection(std::clamp(r.displayMode, int32_t(0), int32_t(2)));
    // The filter pages can be used in mode 2 only; OnDisplayMode keeps to the same rule when the
    // mode changes.
    m_pNotebook->Enable(r.displayMode == 2);
    m_pFrequency1->setValue(r.frequency[0]);
    m_pFrequency2->setValue(r.frequency[1]);
    m_pFrequency3->setValue(r.frequency[2]);
    m_pFineDb1->setValue(r.fineDb[0]);
    m_pCoarseDb1->setValue(r.coarseDb[0]);
    m_pFineDb2->setValue(r.fineDb[1]);
    m_pCoarseDb2->setValue(r.coarseDb[1]);
    m_pFineDb3->setValue(r.fineDb[2]);
    m_pCoarseDb3->setValue(r.coarseDb[2]);
    m_pQ->setValue(r.q);
    m_pFineGain->setValue(r.fineGain);
    m_pCoarseGain->setValue(r.coarseGain);
    // The type choosers have their items already and can be set here. The curve choosers are still
    // empty, so their remembered choice is restored as names are appended.
    selectIfThere(m_pType1, r.typeOf(0));
    selectIfThere(m_pType2, r.typeOf(1));
    selectIfThere(m_pType3, r.typeOf(2));
}

// Copies the values, so the caller keeps its own buffer. Length and rate are kept once for the
// whole dialog and the latest call wins: after curves of 4096 and 2048 values, the first 2048 of
// each are compared, while after 1024 and 2048 the first curve is too short to be used.
void qvxMultipleBodePresenter::addProgramCurve(const double* values, int32_t count, float sampleRate,
                                               const std::string& label, const std::string& xUnit, float xMaximum)
{
    count = std::max(count, int32_t(0));
    m_programLength = count;
    m_sampleRate = sampleRate;
    auto* curve = new qvxProgramCurve;
    curve->label = label;
    curve->values.resize(count);
    // Without source values or a buffer nothing is copied, but the curve is still listed, so that
    // list positions and chooser items stay in step.
    if (values && count > 0 && curve->values.data)
        std::copy(values, values + count, curve->values.data);
    curve->xUnit = xUnit;
    curve->xMaximum = xMaximum;
    m_programCurves.push_back(curve);
    if (m_pReference && m_pProbe1) {
        m_pReference->Append(wxString::FromUTF8(label.c_str()));
        m_pProbe1->Append(wxString::FromUTF8(label.c_str()));
        // Repeated after each curve, since the remembered item may not exist yet: with index 2
        // remembered, the first two curves leave the chooser without a selection and the third one
        // selects itself.
        selectIfThere(m_pReference, qvxBodeRemembered().referenceIndex);
        selectIfThere(m_pProbe1, qvxBodeRemembered().probe1Index);
    }
}

void qvxMultipleBodePresenter::loadProbeFile(const std::string& path)
{
    // The callback takes over each curve it is handed; the destructor deletes them. List and
    // chooser grow together, so a chooser index is also the index into m_probeCurves.
    qvxReadProbeFile(path, [this](qvxProbeCurve* curve) {
        m_probeCurves.push_back(curve);
        if (m_pProbe2) {
            m_pProbe2->Append(wxString::FromUTF8(curve->name.c_str()));
            selectIfThere(m_pProbe2, qvxBodeRemembered().probe2Index);
        }
    });
}

void qvxMultipleBodePresenter::releaseProgramCurves()
{
    for (qvxProgramCurve* c : m_programCurves)
        delete c;
    // Needed because the close handler and the destructor both come here; pointers left in the
    // list would be deleted twice.
    m_programCurves.clear();
}

void qvxMultipleBodePresenter::writeFilterCode()
{
    // A reference, so the control values read below go straight into the process-wide settings and
    // are there for the next dialog. Setting up the filters from them also clears their history,
    // which each analysis depends on.
    qvxBodeSettings& r = qvxBodeRemembered();
    wxChoice* types[3] = {m_pType1, m_pType2, m_pType3};
    qvxSlider* frequencies[3] = {m_pFrequency1, m_pFrequency2, m_pFrequency3};
    qvxSlider* coarse[3] = {m_pCoarseDb1, m_pCoarseDb2, m_pCoarseDb3};
    qvxSlider* fine[3] = {m_pFineDb1, m_pFineDb2, m_pFineDb3};
    for (int n = 0; n < 3; ++n) {
        // A chooser without a selection answers -1, which becomes 0, no filter.
        r.type[n] = float(std::max(types[n]->GetSelection(), 0));
        r.frequency[n] = frequencies[n]->getValue();
        r.coarseDb[n] = coarse[n]->getValue();
        r.fineDb[n] = fine[n]->getValue();
    }
    r.q = m_pQ->getValue();
    r.coarseGain = m_pCoarseGain->getValue();
    r.fineGain = m_pFineGain->getValue();
    // Before any curve there is no rate; the filters are only run on curves.
    m_filters.setUp(r, m_sampleRate > 0.0f ? m_sampleRate : 44100.0f);
    // Shows the sum that filter 1 is given as gain: coarse -6 and fine -1.5 read "Total gain:
    // -7.500dB".
    m_pTotalGain->SetLabel(wxString::FromUTF8(("Total gain: " + qvxFixed(r.totalGain(), 3) + "dB").c_str()));
    m_pOneShotText->SetValue(wxString::FromUTF8(qvxOneShotFilterCode(r).c_str()));
}

void qvxMultipleBodePresenter::writeDynamicCode()
{
    // Writes the text anew from the whole list, so it replaces what was shown before.
    m_pDynamicText->SetValue(wxString::FromUTF8(qvxDynamicFilterCode(qvxPotEntries()).c_str()));
}

void qvxMultipleBodePresenter::updateDisplay()
{
    qvxBodeSettings& r = qvxBodeRemembered();
    // The choices are stored before any check, so they are remembered even when the update is
    // refused below.
    r.probe2Index = m_pProbe2->GetSelection();
    r.referenceIndex = m_pReference->GetSelection();
    r.probe1Index = m_pProbe1->GetSelection();
    r.smooth = m_pSmooth->GetValue();
    // Has to come before the analysis on every update: it sets up the filters from the current
    // controls and clears what the previous run left in them.
    writeFilterCode();
    const bool integrate[3] = {m_pIntegrate1->GetValue(), m_pIntegrate2->GetValue(), m_pIntegrate3->GetValue()};
    r.displayMode = m_pDisplayMode->GetSelection();

    const int32_t curves = int32_t(m_programCurves.size());
    const int32_t n = m_programLength;
    // The index must name a curve, which an empty chooser's -1 does not, and the curve must hold
    // at least n values, because the analysis reads n from both.
    auto usable = [&](int32_t index) {
        return index >= 0 && index < curves && m_programCurves[size_t(index)]->values.count >= n;
    };
    // On refusal the graph keeps its old picture, although the settings and the one-shot text are
    // already renewed.
    if (!usable(r.referenceIndex) || !usable(r.probe1Index) || n < 2 || (n & (n - 1)) != 0) {
        QVX_LOG(QVX_LOG_WARNING,
                "Bode comparison: no update; reference %d, probe 1 %d of %d curves of %d values (a power of two is "
                "needed)",
                r.referenceIndex, r.probe1Index, curves, n);
        return;
    }
    qvxBodeRequest request;
    request.reference = m_programCurves[size_t(r.referenceIndex)]->values.data;
    request.probe1 = m_programCurves[size_t(r.probe1Index)]->values.data;
    request.n = n;
    request.fs = m_sampleRate;
    // No valid selection is allowed here: the analysis then gets a null probe curve and drawCurves
    // leaves its slot empty.
    const bool probe2Valid = r.probe2Index >= 0 && size_t(r.probe2Index) < m_probeCurves.size();
    request.probe2 = probe2Valid ? m_probeCurves[size_t(r.probe2Index)] : nullptr;
    request.mode = r.displayMode;
    request.smooth = r.smooth;
    std::copy(integrate, integrate + 3, request.integrate);
    qvxBodeOutcome outcome;
    // Length and choices were checked above; a rate of zero or below, for example, is refused only
    // here.
    if (!qvxBodeAnalyse(request, m_filters, m_work, &outcome)) {
        QVX_LOG(QVX_LOG_WARNING, "Bode comparison: no update; %d values at %f Hz cannot be analysed", n,
                double(m_sampleRate));
        return;
    }
    drawCurves(outcome, r.displayMode, probe2Valid, integrate);
}

void qvxMultipleBodePresenter::drawCurves(const qvxBodeOutcome& o, int32_t mode, bool probe2Valid,
                                          const bool integrate[3])
{
    qvxGraph& g = *m_pGraph;
    // Must match the length the analysis gave the arrays, n / 2. Their first value belongs to 0 Hz
    // and they cover the span up to half the rate, hence the range set below.
    const int32_t bins = m_programLength / 2;
    const float halfRate = m_sampleRate / 2.0f;
    // The same band in which the analysis looked for the magnitude and phase limits, so the
    // vertical ranges suit what is visible.
    g.setXLimits(10.0f, 30000.0f);
    const float magnitudeSpan = o.magnitudeHigh - o.magnitudeLow;
    const float phaseSpan = o.phaseHigh - o.phaseLow;
    g.setXTitle("Hz", 0);
    g.setYTitle("dB", 0);
    g.setXRange(0, 0.0f, halfRate);
    // Leaves a tenth of the span free on both sides: limits of -20 and 10 dB give a range of -23
    // to 13.
    g.setYRange(0, o.magnitudeLow - 0.1f * magnitudeSpan, o.magnitudeHigh + 0.1f * magnitudeSpan);
    g.setXLinearity(0, 8.0f);
    g.setXTitle("Hz", 1);
    g.setYTitle("Radians", 1);
    g.setXRange(1, 0.0f, halfRate);
    g.setYRange(1, o.phaseLow - 0.1f * phaseSpan, o.phaseHigh + 0.1f * phaseSpan);
    g.setXLinearity(1, 8.0f);
    g.setAxisColour(1, wxColour(160, 80, 80));
    g.setCurveDouble(m_work[QVX_BODE_MAGNITUDE].data, bins, 2, 0, wxColour(0, 0, 0), 0);
    g.setCurveDouble(m_work[QVX_BODE_PHASE].data, bins, 2, 1, wxColour(170, 50, 50), 1);
    if (probe2Valid)
        g.setCurveDouble(m_work[QVX_BODE_PROBE2].data, bins, 2, 2, wxColour(100, 100, 150), 0);
    else
        g.setCurveData(nullptr, nullptr, 0, 2, 2, wxColour(100, 100, 150), 0);
    // Mode 0 is complete here; the other two replace the curves just set.
    if (mode != 1 && mode != 2)
        return;
    // Slots 0 to 2 are emptied first, as they now take the difference, the zero line and the mean
    // in place of magnitude, phase and probe 2.
    for (int slot = 0; slot < 3; ++slot)
        g.setCurveData(nullptr, nullptr, 0, 2, slot, wxColour(0, 0, 0), 0);
    // The analysis reports at least -1 to 1, so the axis spans at least -1.5 to 1.5 and a tiny
    // difference is not blown up.
    g.setYRange(0, o.differenceLow - 0.5f, o.differenceHigh + 0.5f);
    g.setCurveDouble(m_work[QVX_BODE_DIFFERENCE].data, bins, 2, 0, wxColour(0, 0, 0), 0);
    g.setCurveDouble(m_work[QVX_BODE_ZERO].data, bins, 2, 1, wxColour(0, 100, 0), 0);
    g.setCurveDouble(m_work[QVX_BODE_MEAN].data, bins, 2, 2, wxColour(100, 0, 0), 0);
    if (mode != 2)
        return;
    const wxColour colours[3] = {wxColour(0, 0, 128), wxColour(0, 128, 128), wxColour(128, 0, 128)};
    // The response curves use slots 3 to 5. For an integrated filter the analysis computes no
    // response, so its slot gets an empty curve.
    for (int f = 0; f < 3; ++f) {
        if (integrate[f])
            g.setCurveData(nullptr, nullptr, 0, 2, 3 + f, colours[f], 0);
        else
            g.setCurveDouble(m_work[QVX_BODE_RESPONSE1 + f].data, bins, 2, 3 + f, colours[f], 0);
    }
}

void qvxMultipleBodePresenter::OnCloseWindow(wxCloseEvent&)
{
    // The program curves go as soon as the window closes; the probe curves and work arrays stay
    // until the destructor.
    releaseProgramCurves();
    // EndModal may be called only while the dialog runs modally. It lets ShowModal return in
    // runModal, which does the destroying, so the window is not destroyed here.
    if (IsModal())
        EndModal(0);
    else
        Hide();
}

void qvxMultipleBodePresenter::OnUpdateDisplay(wxCommandEvent&) { updateDisplay(); }

void qvxMultipleBodePresenter::OnDisplayMode(wxCommandEvent&)
{
    // Stored at once, but the graph changes only with the next update.
    qvxBodeRemembered().displayMode = m_pDisplayMode->GetSelection();
    m_pNotebook->Enable(m_pDisplayMode->GetSelection() == 2);
}

void qvxMultipleBodePresenter::OnEnter(wxCommandEvent&)
{
    // The temporary strings live until the end of this statement, long enough for the number to be
    // read from them.
    const double position = qvxLeadingNumber(m_pPosition->GetValue().utf8_str().data());
    // Takes the settings as the last update stored them, so a slider moved since then is not in
    // the entry. The same position entered twice gives two rows.
    qvxPotEntries().push_back(qvxMakePotEntry(position, qvxBodeRemembered()));
    writeDynamicCode();
}
