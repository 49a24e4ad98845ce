/*
 * Editor for one filter settings record whose values are passed on to a whole array of filters.
 * setStruct binds the record and either float or double filters, then fill() links the four
 * sliders to the record's fields and applies the flag bits that disable a control or mark it as
 * driven by a controller. The scroll handlers take the new value from the record, not from the
 * slider, and push() hands it to the filters under m_lock. The type list has no such link, so its
 * handler writes the record itself.
 */
#include "gui/tweak/qvxTweakPages.h"

#include "dsp/filters/qvxcGenfilter.h"
#include "widgets/controls/qvxSlider.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleGenfilter, wxDialog);

wxBEGIN_EVENT_TABLE(TweakModuleGenfilter, wxDialog)
    EVT_CLOSE(TweakModuleGenfilter::OnCloseWindow)
    EVT_CHOICE(10025, TweakModuleGenfilter::OnTypeChoice)
    EVT_COMMAND_SCROLL(10128, TweakModuleGenfilter::OnFrequencyScroll)
    EVT_COMMAND_SCROLL(10000, TweakModuleGenfilter::OnBandGainScroll)
    EVT_COMMAND_SCROLL(10001, TweakModuleGenfilter::OnQScroll)
    EVT_COMMAND_SCROLL(10002, TweakModuleGenfilter::OnOverallGainScroll)
    EVT_BUTTON(QVX_TWEAK_DONE_ID, TweakModuleGenfilter::OnSDoneClick)
wxEND_EVENT_TABLE()

void TweakModuleGenfilter::createControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    // Two columns, filled in the order of the Add calls: each control must be followed at once by
    // its mark, or the later marks end up beside the wrong control.
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    top->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // The single space holds the cell open; markThroughController() later appends an asterisk to
    // it.
    auto mark = [&] { return new wxStaticText(this, wxID_STATIC, wxGetTranslation(" ")); };

    m_pTypeChoice = new wxChoice(this, 10025, wxDefaultPosition, wxSize(200, -1));
    // The order is part of the data: the entry at index i stands for type i + 1, so "Low pass" at
    // index 3 is type 4. fill() and OnTypeChoice() both rely on this, and reordering the names
    // would change the meaning of stored records.
    for (const char* name : {"Eq", "Low shelf", "High shelf", "Low pass", "High pass", "Notch", "Band pass"})
        m_pTypeChoice->Append(wxGetTranslation(name));
    grid->Add(m_pTypeChoice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(m_pTypeMark = mark(), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_pFrequency = qvxTweakSlider(this, 10128, wxSize(200, 24), 6, 0, 1, "Frequency", 20000, 1, "%.02f Hz");
    grid->Add(m_pFrequency, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 5);
    grid->Add(m_pFrequencyMark = mark(), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_pBandGain = qvxTweakSlider(this, 10000, wxSize(200, 24), -1, 0, 0, "Band gain", 32, -32, "%.02f dB");
    grid->Add(m_pBandGain, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 5);
    grid->Add(m_pBandGainMark = mark(), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_pQ = qvxTweakSlider(this, 10001, wxSize(200, 24), 4, 0, 0.7f, "Q (bandwidth)", 10, 0.1f, "%.02f");
    grid->Add(m_pQ, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 5);
    grid->Add(m_pQMark = mark(), 0, wxALIGN_CENTER | wxALL, 5);
    m_pOverallGain = qvxTweakSlider(this, 10002, wxSize(200, 16), -1, 1, 0, "Overall gain", 32, -32, "%.02f dB");
    grid->Add(m_pOverallGain, 0, wxALIGN_CENTER | wxLEFT | wxRIGHT, 5);
    grid->Add(m_pOverallGainMark = mark(), 0, wxALIGN_CENTER | wxALL, 5);

    m_pNote = mark();
    grid->Add(m_pNote, 0, wxALIGN_CENTER_VERTICAL | wxEXPAND | wxALL, 5);
    grid->Add(mark(), 0, wxALIGN_CENTER | wxALL, 5);
    auto* done = new wxButton(this, QVX_TWEAK_DONE_ID, wxGetTranslation("Done"));
    done->SetDefault();
    grid->Add(done, 0, wxALIGN_CENTER | wxALL, 5);
}

// Only one of the two filter pointers is set at a time, since push() and OnTypeChoice() test each
// of them. The page does not own the record or the filters, and count must not exceed the length
// of the array.
void TweakModuleGenfilter::setStruct(qvxcGenfilterSettings* settings, qvxcGenfilter<float, 0>* filters,
                                     int32_t count, int32_t flags)
{
    m_pSettings = settings;
    m_pFiltersFloat = filters;
    m_pFiltersDouble = nullptr;
    m_filterCount = count;
    m_flags = flags;
    fill();
}

// Same binding for double filters; push() widens the float value for them.
void TweakModuleGenfilter::setStruct(qvxcGenfilterSettings* settings, qvxcGenfilter<double, 1>* filters,
                                     int32_t count, int32_t flags)
{
    m_pSettings = settings;
    m_pFiltersFloat = nullptr;
    m_pFiltersDouble = filters;
    m_filterCount = count;
    m_flags = flags;
    fill();
}

// Without a record the controls stay as they are, and the handlers, which test m_pSettings too,
// change nothing.
void TweakModuleGenfilter::fill()
{
    if (!m_pSettings)
        return;
    struct Row {
        qvxSlider* slider;
        float* field;
        int32_t disable;
        int32_t marked;
        wxStaticText* mark;
    };
    // Types 4 and 5 are "Low pass" and "High pass" in the list; for these the band gain slider is
    // disabled whatever the flags say.
    const bool passFilter = m_pSettings->type == 4 || m_pSettings->type == 5;
    // Each slider has a disable bit in the low half of the flags and a mark bit 16 places higher.
    // Flags of 0x40002, for example, disable the band gain and put the controller mark beside Q.
    const Row rows[] = {
        {m_pFrequency, &m_pSettings->frequency, 0x1, 0x10000, m_pFrequencyMark},
        {m_pBandGain, &m_pSettings->bandGainDb, 0x2, 0x20000, m_pBandGainMark},
        {m_pQ, &m_pSettings->q, 0x4, 0x40000, m_pQMark},
        {m_pOverallGain, &m_pSettings->gainDb, 0x8, 0x80000, m_pOverallGainMark},
    };
    for (const Row& row : rows) {
        // Bound before the value is shown, so the clamped value goes back
        // into the record; quietly, the record may hold anything.
        row.slider->m_pLinkedLock = &m_lock;
        row.slider->m_pLinkedFloat = row.field;
        row.slider->setValue(qvxTweakQuiet(*row.field));
        bool enable = !(m_flags & row.disable);
        if (row.slider == m_pBandGain && passFilter)
            enable = false;
        row.slider->Enable(enable);
        if (m_flags & row.marked)
            markThroughController(row.mark);
    }
    const int32_t type = m_pSettings->type;
    // A type outside 1 to 7, such as 0 or 8, shows an empty selection and stays untouched in the
    // record until the user picks an entry.
    if (type >= 1 && type <= int32_t(m_pTypeChoice->GetCount()))
        m_pTypeChoice->SetSelection(type - 1);
    else
        m_pTypeChoice->SetSelection(wxNOT_FOUND);
    m_pTypeChoice->Enable(!(m_flags & 0x10));
    if (m_flags & 0x100000)
        markThroughController(m_pTypeMark);
    // The marks and the note may have grown longer, so the cells are placed again.
    Layout();
}

// Appends to the label, turning " " into " *". The shared note is set to the same text on each
// call, so it appears as soon as one control is marked.
void TweakModuleGenfilter::markThroughController(wxStaticText* mark)
{
    const wxColour darkRed(150, 0, 0);
    m_pNote->SetLabel(wxGetTranslation("* Through controller"));
    m_pNote->SetForegroundColour(darkRed);
    mark->SetLabel(mark->GetLabel() + "*");
    mark->SetForegroundColour(darkRed);
}

// op is a generic lambda, compiled once for the float filters and once for the double ones, so one
// handler serves both bindings. The callers work out the value before the call, so the lock covers
// only the loop over the filters.
template <typename Op>
void TweakModuleGenfilter::push(float value, Op op)
{
    qvxTweakLock::Hold hold(m_lock);
    for (int32_t i = 0; i < m_filterCount; ++i) {
        if (m_pFiltersFloat)
            op(m_pFiltersFloat[i], value);
        if (m_pFiltersDouble)
            op(m_pFiltersDouble[i], double(value));
    }
}

void TweakModuleGenfilter::OnFrequencyScroll(wxScrollEvent&)
{
    if (m_pSettings)
        push(qvxTweakQuiet(m_pSettings->frequency), [](auto& f, auto v) { f.setFrequency(v); });
}

void TweakModuleGenfilter::OnBandGainScroll(wxScrollEvent&)
{
    if (m_pSettings)
        push(qvxTweakQuiet(m_pSettings->bandGainDb), [](auto& f, auto v) { f.setBandGainDB(v); });
}

void TweakModuleGenfilter::OnQScroll(wxScrollEvent&)
{
    if (m_pSettings)
        push(qvxTweakQuiet(m_pSettings->q), [](auto& f, auto v) { f.setQ(v); });
}

void TweakModuleGenfilter::OnOverallGainScroll(wxScrollEvent&)
{
    if (m_pSettings)
        push(qvxTweakQuiet(m_pSettings->gainDb), [](auto& f, auto v) { f.setGainDB(v); });
}

// Does the work of push() by hand, since the type is an integer and the record has to change in
// the same hold as the filters. Picking "Notch" at index 5 stores type 6.
void TweakModuleGenfilter::OnTypeChoice(wxCommandEvent&)
{
    const int selected = m_pTypeChoice->GetSelection();
    // wxNOT_FOUND is -1 and would turn into type 0, which the list does not have.
    if (!m_pSettings || selected == wxNOT_FOUND)
        return;
    const int32_t type = selected + 1;
    qvxTweakLock::Hold hold(m_lock);
    m_pSettings->type = type;
    for (int32_t i = 0; i < m_filterCount; ++i) {
        if (m_pFiltersFloat)
            m_pFiltersFloat[i].setType(type);
        if (m_pFiltersDouble)
            m_pFiltersDouble[i].setType(type);
    }
}
