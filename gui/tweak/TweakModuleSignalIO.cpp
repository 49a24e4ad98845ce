/*
 * Builds a dialog page for a signal input and output stage: three filters on the input, three on
 * the output and a nominal level. Filters are addressed by one index, 0 to 2 for input and 3 to 5
 * for output, in the id table, the controls and the record alike. Check boxes and type lists are
 * read back into the record under m_lock, after which setStruct refreshes the page and hands the
 * record to the processing object. Sliders are linked straight to the record's fields. The
 * controls must be created before setStruct gets a record.
 */
#include "gui/tweak/qvxTweakPages.h"

#include "dsp/circuit/qvxcSignalIO.h"
#include "widgets/controls/qvxSlider.h"
#include "widgets/controls/qvxStaticBitmap.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleSignalIO, wxDialog);

namespace {

// Window ids per filter: enable, type, band gain, frequency, Q.
const int kIds[6][5] = {{10034, 10025, 10000, 10128, 10001}, {10003, 10004, 10006, 10005, 10007},
                        {10008, 10009, 10011, 10010, 10012}, {10016, 10017, 10019, 10018, 10020},
                        {10021, 10022, 10024, 10023, 10026}, {10028, 10029, 10031, 10030, 10032}};

// Maps the page's filter index to the record's two arrays: k = 1 gives inputShaping[1], k = 4
// gives outputShaping[1]. The index must lie in 0 to 5 and the record must not be null, as neither
// is checked.
qvxcGenfilterSettings& shaping(qvxcSignalIOParams* p, int k)
{
    return k < 3 ? p->inputShaping[k] : p->outputShaping[k - 3];
}

// Splits the index like shaping, and returns a reference so that callers can both test and store
// the switch.
int32_t& enabled(qvxcSignalIOParams* p, int k)
{
    return k < 3 ? p->inputShapingOn[k] : p->outputShapingOn[k - 3];
}

}  // namespace

// Holds the ids that occur once on the page; the per-filter controls are bound in createControls
// from the id table.
wxBEGIN_EVENT_TABLE(TweakModuleSignalIO, wxDialog)
    EVT_CLOSE(TweakModuleSignalIO::OnCloseWindow)
    EVT_COMMAND_SCROLL(10002, TweakModuleSignalIO::OnNominalLevelUpdated)
    EVT_BUTTON(QVX_TWEAK_DONE_ID, TweakModuleSignalIO::OnSDoneClick)
wxEND_EVENT_TABLE()

wxSizer* TweakModuleSignalIO::createFilter(wxWindow* parent, int k)
{
    // The control pointers are stored under the same index as the record's filter, which is how
    // setStruct and the handlers pair them.
    Filter& f = m_filters[k];
    auto* group = new wxBoxSizer(wxVERTICAL);
    f.enable = new wxCheckBox(parent, kIds[k][0], wxGetTranslation("Enable"));
    group->Add(f.enable, 0, wxALL, 5);
    f.type = new wxChoice(parent, kIds[k][1], wxDefaultPosition, wxSize(200, -1));
    // The list position is the stored type minus one: "Eq" is type 1 and "Band pass" type 7.
    // setStruct and OnTypeSelected both rely on this order.
    for (const char* name : {"Eq", "Low shelf", "High shelf", "Low pass", "High pass", "Notch", "Band pass"})
        f.type->Append(wxGetTranslation(name));
    group->Add(f.type, 0, wxALL, 5);
    // The range is given as maximum, then minimum: +32 dB down to -32 dB.
    f.bandGain = qvxTweakSlider(parent, kIds[k][2], wxSize(200, 24), -1, 0, 0, "Band gain", 32, -32, "%.02f dB");
    group->Add(f.bandGain, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 5);
    f.frequency = qvxTweakSlider(parent, kIds[k][3], wxSize(200, 16), 5, 1, 1, "Frequency", 20000, 20, "%.02f Hz");
    group->Add(f.frequency, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 5);
    f.q = qvxTweakSlider(parent, kIds[k][4], wxSize(200, 16), 4, 1, 1, "Q (bandwidth)", 10, 0.1f, "%.02f");
    group->Add(f.q, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 5);
    // The sliders get the lock that the handlers hold while they write the record.
    for (qvxSlider* s : {f.bandGain, f.frequency, f.q})
        s->m_pLinkedLock = &m_lock;
    return group;
}

// Lays the page out in signal order: input column, arrow, output column. Binding comes last
// because it goes through the whole id table.
void TweakModuleSignalIO::createControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* inputColumn = new wxBoxSizer(wxVERTICAL);
    row->Add(inputColumn, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    auto* inputBox = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxGetTranslation("Input shaping")),
                                          wxVERTICAL);
    inputColumn->Add(inputBox, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // The picture and the nominal level share one line above the three input filters.
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    inputBox->Add(line, 0, wxEXPAND);
    auto* inPicture = new qvxStaticBitmap(this, 10037, wxDefaultPosition, wxDefaultSize, wxNO_BORDER);
    inPicture->setBitmapFile("skins/tweak_input.png");
    line->Add(inPicture, 0, wxALIGN_BOTTOM);
    m_pNominalLevel =
        qvxTweakSlider(this, 10002, wxSize(150, 16), 7, 1, 1, "Nominal input level", 10, 0.01f, "%.03f Volt");
    m_pNominalLevel->m_pLinkedLock = &m_lock;
    line->Add(m_pNominalLevel, 0, wxALIGN_BOTTOM | wxLEFT | wxRIGHT, 5);
    for (int k = 0; k < 3; ++k)
        inputBox->Add(createFilter(this, k), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    row->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation("->")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* outputColumn = new wxBoxSizer(wxVERTICAL);
    row->Add(outputColumn, 0, wxALIGN_CENTER_VERTICAL);
    auto* outputBox = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, wxGetTranslation("Output shaping")),
                                           wxVERTICAL);
    outputColumn->Add(outputBox, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* outPicture = new qvxStaticBitmap(this, 10013, wxDefaultPosition, wxDefaultSize, wxNO_BORDER);
    outPicture->setBitmapFile("skins/tweak_output.png");
    outputBox->Add(outPicture, 0);
    for (int k = 3; k < 6; ++k)
        outputBox->Add(createFilter(this, k), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* done = new wxButton(this, QVX_TWEAK_DONE_ID, wxGetTranslation("Done"));
    done->SetDefault();
    top->Add(done, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // The filters' controls, bound by their ids once they exist.
    for (const auto& ids : kIds) {
        // One handler serves all six filters; it reads every control again, so it need not know
        // which one sent the event.
        Bind(wxEVT_CHECKBOX, &TweakModuleSignalIO::OnEnableClick, this, ids[0]);
        Bind(wxEVT_CHOICE, &TweakModuleSignalIO::OnTypeSelected, this, ids[1]);
        // These are the nine events that EVT_COMMAND_SCROLL covers in an event table. Bind takes
        // one type at a time, so an entry left out would drop that kind of movement.
        const wxEventTypeTag<wxScrollEvent> kinds[] = {
            wxEVT_SCROLL_TOP,      wxEVT_SCROLL_BOTTOM,     wxEVT_SCROLL_LINEUP,
            wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,     wxEVT_SCROLL_PAGEDOWN,
            wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED};
        // Columns 2 to 4 of the id table are band gain, frequency and Q.
        for (int s = 2; s < 5; ++s)
            for (const auto& kind : kinds)
                Bind(kind, &TweakModuleSignalIO::OnFilterSliderUpdated, this, ids[s]);
    }
}

// Shows a record, links the sliders to it and applies it. The handlers call it again with the same
// pointers after each change, so it must give the same result when repeated. A null record ends it
// early; a null io still shows the record but applies nothing.
void TweakModuleSignalIO::setStruct(qvxcSignalIOParams* record, Xi_qvxcSignalIO* io)
{
    m_pParams = record;
    m_pSignalIO = io;
    if (!record)
        return;
    for (int k = 0; k < 6; ++k) {
        Filter& f = m_filters[k];
        qvxcGenfilterSettings& s = shaping(record, k);
        // Exactly 2006 means on; another nonzero value such as 1 shows as off.
        const bool on = enabled(record, k) == 2006;
        f.enable->SetValue(on);
        // Type 3 selects position 2, "High shelf". Types outside 1 to 7 leave the list without a
        // selection, which OnTypeSelected later takes as "keep".
        f.type->SetSelection(s.type >= 1 && s.type <= 7 ? s.type - 1 : wxNOT_FOUND);
        f.frequency->setValueFrom(&s.frequency);
        f.bandGain->setValueFrom(&s.bandGainDb);
        f.q->setValueFrom(&s.q);
        f.type->Enable(on);
        f.frequency->Enable(on);
        f.bandGain->Enable(on);
        f.q->Enable(on);
        // Gain is editable for the peak and shelf types, including 8 and 9, which the list does
        // not offer. A low pass (4) has its gain slider greyed even when the filter is on.
        const bool hasGain = s.type == 1 || s.type == 2 || s.type == 3 || s.type == 8 || s.type == 9;
        // This can only disable, and it runs after the general enabling above, so a filter that is
        // off stays greyed.
        if (!hasGain)
            f.bandGain->Enable(false);
    }
    m_pNominalLevel->setValueFrom(&record->nominalInputLevel);
    apply();
}

// Passes the whole record to the processing object while m_lock is held. Both pointers are needed;
// with either one null it does nothing.
void TweakModuleSignalIO::apply()
{
    if (!m_pParams || !m_pSignalIO)
        return;
    qvxTweakLock::Hold hold(m_lock);
    m_pSignalIO->applyParams(m_pParams);
}

void TweakModuleSignalIO::OnEnableClick(wxCommandEvent&)
{
    if (!m_pParams)
        return;
    {
        qvxTweakLock::Hold hold(m_lock);
        // All six boxes are written back, not just the clicked one, so stored values end up as
        // 2006 or 0.
        for (int k = 0; k < 6; ++k)
            enabled(m_pParams, k) = m_filters[k].enable->GetValue() ? 2006 : 0;
    }
    // The hold has ended by now, since apply, reached through setStruct, takes m_lock again.
    setStruct(m_pParams, m_pSignalIO);
}

void TweakModuleSignalIO::OnTypeSelected(wxCommandEvent&)
{
    if (!m_pParams)
        return;
    {
        // A list without a selection shows a type it does not offer (the
        // second pair of shelves): that filter keeps it.
        qvxTweakLock::Hold hold(m_lock);
        for (int k = 0; k < 6; ++k) {
            // Reverses the mapping in setStruct: position 0 is stored as type 1.
            const int p = m_filters[k].type->GetSelection();
            if (p != wxNOT_FOUND)
                shaping(m_pParams, k).type = p + 1;
        }
    }
    // Updates the gain slider's enabled state for the new type and applies the record.
    setStruct(m_pParams, m_pSignalIO);
}
