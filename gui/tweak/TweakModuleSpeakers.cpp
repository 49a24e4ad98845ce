/*
 * Builds a dialog page that edits two separate values: the number of speakers in a cabinet record
 * and a speaker type number. setStruct copies both into choice lists, and the user's picks stay in
 * the lists until the page ends. Both ways of ending it, the button and the close box, go through
 * writeStruct, which stores the picks under m_lock.
 */
#include "gui/tweak/qvxTweakPages.h"

#include "dsp/cabinet/cabinetBox.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleSpeakers, wxDialog);

// The two lists have no entries here because their selections are read when the page ends.
wxBEGIN_EVENT_TABLE(TweakModuleSpeakers, wxDialog)
    EVT_CLOSE(TweakModuleSpeakers::OnCloseWindow)
    EVT_BUTTON(QVX_TWEAK_DONE_ID, TweakModuleSpeakers::OnSDoneClick)
wxEND_EVENT_TABLE()

namespace {

// Matches the entries of the count list by position: position 2, "4 speakers", stands for 4.
// Table, list and the bound of 3 in setStruct and writeStruct must change together.
const int32_t kCounts[] = {1, 2, 4};

}  // namespace

void TweakModuleSpeakers::createControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);  // grows by rows; wx 3.2 refuses more items than declared
    top->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation("Speaker type"), wxDefaultPosition,
                               wxDefaultSize, 0, "staticText"),
              0, wxALIGN_RIGHT | wxALIGN_BOTTOM | wxALL, 5);
    wxArrayString types;
    // The position is the number stored as speaker type, from 0 for "None" to 8 for the last
    // entry. Inserting a name in the middle would change the meaning of stored numbers.
    for (const char* name : {"None", "Red Tinker 12\"", "Tinker Light 12\"", "Jensn P12R Vintage 12\"",
                             "Heavenly Green 12\"", "Heavenly Vintage 12\"", "Heavenly Blue 12\"",
                             "Jensn C15N Vintage 15\"", "Jensn Mod10-35 10\""})
        types.Add(name);
    m_pType = new wxChoice(this, 10081, wxDefaultPosition, wxDefaultSize, types, 0, wxDefaultValidator, "choice");
    grid->Add(m_pType, 0, wxALIGN_CENTER | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation("Speakers in cabinet")), 0,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_pCount = new wxChoice(this, 10025, wxDefaultPosition, wxSize(128, -1));
    for (const char* name : {"1 speaker", "2 speakers", "4 speakers"})
        m_pCount->Append(name);
    grid->Add(m_pCount, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Fills the left cell so that the button sits under the lists.
    grid->Add(5, 5, 0, wxALIGN_CENTER | wxALL, 5);
    auto* done = new wxButton(this, QVX_TWEAK_DONE_ID, wxGetTranslation("Done"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "button");
    done->SetDefault();
    grid->Add(done, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

// Either pointer may be null on its own; its list then shows no selection. Both are kept for
// writeStruct, so the targets must outlive the page's use of them.
void TweakModuleSpeakers::setStruct(cabinetBoxParams* cabinet, int32_t* speakerType)
{
    m_pCabinet = cabinet;
    m_pSpeakerType = speakerType;
    // Cleared first, so a count the table lacks, such as 3, shows nothing rather than the previous
    // record's entry.
    m_pCount->SetSelection(wxNOT_FOUND);
    if (cabinet)
        for (int p = 0; p < 3; ++p)
            if (cabinet->speakers == kCounts[p])
                m_pCount->SetSelection(p);
    // With no target, -1 falls outside the list's range and leads to an empty selection.
    const int32_t model = speakerType ? *speakerType : -1;
    m_pType->SetSelection(model >= 0 && model < int32_t(m_pType->GetCount()) ? model : wxNOT_FOUND);
}

void TweakModuleSpeakers::writeStruct()
{
    // A list left without a selection keeps what the record holds.
    const int count = m_pCount->GetSelection();
    // Both selections are read before the lock is taken, which is then held just for the two
    // stores.
    const int model = m_pType->GetSelection();
    qvxTweakLock::Hold hold(m_lock);
    // The range test also keeps wxNOT_FOUND (-1) from being used as an index.
    if (m_pCabinet && count >= 0 && count < 3)
        m_pCabinet->speakers = kCounts[count];
    if (m_pSpeakerType && model != wxNOT_FOUND)
        *m_pSpeakerType = model;
}

// Stores the picks before ending the modal loop, since the caller may go on as soon as EndModal
// takes effect.
void TweakModuleSpeakers::OnSDoneClick(wxCommandEvent&)
{
    writeStruct();
    EndModal(0);
}

void TweakModuleSpeakers::OnCloseWindow(wxCloseEvent& event)
{
    writeStruct();
    // Skipping passes the event on to wxDialog's own close handling; without it the dialog would
    // stay open.
    event.Skip();
}
