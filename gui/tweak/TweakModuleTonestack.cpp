/*
 * Builds a dialog page for choosing a tonestack model. setStruct fills the list from the global
 * model table and selects the entry whose id the record holds. The choice is written back when the
 * page ends, by the button or the close box, through storeModel. The controls must be created
 * before setStruct is called, even with a null record.
 */
#include "gui/tweak/qvxTweakPages.h"

#include "dsp/circuit/qvxcTonestackParams.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cstdint>

wxIMPLEMENT_DYNAMIC_CLASS(TweakModuleTonestack, wxDialog);

wxBEGIN_EVENT_TABLE(TweakModuleTonestack, wxDialog)
    EVT_CLOSE(TweakModuleTonestack::OnCloseWindow)
    EVT_BUTTON(QVX_TWEAK_DONE_ID, TweakModuleTonestack::OnSDoneClick)
wxEND_EVENT_TABLE()

void TweakModuleTonestack::createControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    // Two rows by two columns, exactly the four items added below; a further item needs a larger
    // grid.
    auto* grid = new wxFlexGridSizer(2, 2, 0, 0);
    top->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_pTitle = new wxStaticText(this, wxID_STATIC, wxGetTranslation("Tonestack"));
    grid->Add(m_pTitle, 0, wxALIGN_CENTER_VERTICAL | wxALL | wxFIXED_MINSIZE, 5);
    m_pModelChoice = new wxChoice(this, 10086, wxDefaultPosition, wxSize(150, -1));
    m_pModelChoice->SetToolTip(wxGetTranslation(
        "A \"tonestack\" is a set of tone controls, usually bass, mid and treble.\nMany amp manufacturers use a "
        "standard set of controls with the\nsame behaviour. Each set has a unique tone, and adds to the \noverall "
        "tone of the amp."));
    grid->Add(m_pModelChoice, 0, wxALIGN_CENTER | wxALL, 5);
    // Fills the left cell of the second row so that the button stands under the list.
    grid->Add(5, 5, 0, wxALIGN_CENTER | wxALL, 5);
    auto* done = new wxButton(this, QVX_TWEAK_DONE_ID, wxGetTranslation("Done"));
    done->SetDefault();
    grid->Add(done, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

// May be called repeatedly: the list is emptied and rebuilt each time, so entries do not pile up.
// With a null record the models are still listed, but none is selected.
void TweakModuleTonestack::setStruct(qvxcTonestackParams* record)
{
    m_pParams = record;
    m_pModelChoice->Clear();
    for (int p = 0; p < getTonestackModelCount(); ++p) {
        const qvxcTonestackModelEntry& model = tonestackModels[p];
        // The id travels with the item as client data, so storeModel does not depend on ids
        // matching table positions.
        m_pModelChoice->Append(wxString::FromUTF8(model.name), reinterpret_cast<void*>(intptr_t(model.id)));
        if (record && model.id == record->modelId)
            m_pModelChoice->SetSelection(p);
    }
}

// Returns true when an id was written. Both callers ignore the result, so the page closes either
// way.
bool TweakModuleTonestack::storeModel()
{
    // No selection (a model id the table lacks) stores nothing.
    const int selected = m_pModelChoice->GetSelection();
    if (!m_pParams || selected == wxNOT_FOUND)
        return false;
    // Undoes the cast made in setStruct. The id is fetched before locking, so the lock covers just
    // the store.
    const auto id = int32_t(reinterpret_cast<intptr_t>(m_pModelChoice->GetClientData(unsigned(selected))));
    qvxTweakLock::Hold hold(m_lock);
    m_pParams->modelId = id;
    return true;
}

void TweakModuleTonestack::OnSDoneClick(wxCommandEvent&)
{
    storeModel();
    EndModal(0);
}

void TweakModuleTonestack::OnCloseWindow(wxCloseEvent& event)
{
    // The close box stores like "Done" and ends the page as any dialog's does.
    storeModel();
    event.Skip();
}
