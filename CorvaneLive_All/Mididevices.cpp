/*
 * Shows one drop-down list of MIDI inputs and writes the picked device's number straight into the
 * caller's variable. Create builds the window and its controls and has to come before init, which
 * fills the list and keeps the pointer that OnInputDevice later writes through. Done only ends the
 * dialog, as nothing is left to apply by then.
 */
#include "CorvaneLive_All/Mididevices.h"

#include "CorvaneLive_All/qvxPmSource.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(Mididevices, wxDialog);

wxBEGIN_EVENT_TABLE(Mididevices, wxDialog)
    EVT_CHOICE(Mididevices::ID_INPUT, Mididevices::OnInputDevice)
    EVT_BUTTON(Mididevices::ID_DONE, Mididevices::OnDone)
wxEND_EVENT_TABLE()

Mididevices::Mididevices() = default;

Mididevices::Mididevices(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

Mididevices::~Mididevices() = default;

bool Mididevices::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style)
{
    m_pInputList = nullptr;

    // The list's events end at the dialog instead of reaching the frame.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style, "dialog"))
        return false;
    createControls();
    GetSizer()->Fit(this);
    // Makes the fitted size the minimum too, so the dialog cannot be shrunk until its controls are
    // cut off.
    GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void Mididevices::createControls()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The dialog owns the sizer from here and its child controls as well, so nothing is deleted by
    // hand.
    SetSizer(column);

    column->Add(new wxStaticText(this, wxID_STATIC, _("Input device")), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    m_pInputList = new wxChoice(this, ID_INPUT, wxDefaultPosition, wxSize(250, -1));
    column->Add(m_pInputList, 0, wxEXPAND | wxALL, 5);
    column->Add(new wxButton(this, ID_DONE, _("Done")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

void Mididevices::init(qvxPmSource& source, int32_t* device)
{
    m_pDevice = device;
    // A repeated init starts from an empty list instead of adding every device twice.
    m_pInputList->Clear();

    // PortMidi numbers inputs and outputs together, so the listed numbers
    // need not be consecutive.
    const int count = source.countDevices();
    for (int i = 0; i < count; ++i) {
        const PmDeviceInfo* info = source.deviceInfo(i);
        if (!info || !info->input)
            continue;
        // The entry carries the device number because its position differs: with inputs 1 and 3,
        // entry 1 carries 3, and a stored 3 selects entry 1.
        const int entry = m_pInputList->Append(wxString::FromUTF8(info->name ? info->name : ""),
                                               reinterpret_cast<void*>(static_cast<intptr_t>(i)));
        if (i == *m_pDevice)
            m_pInputList->SetSelection(entry);
    }
}

void Mididevices::OnInputDevice(wxCommandEvent&)
{
    const int entry = m_pInputList->GetSelection();
    if (entry == wxNOT_FOUND)
        return;
    *m_pDevice = static_cast<int32_t>(reinterpret_cast<intptr_t>(m_pInputList->GetClientData(unsigned(entry))));
}

// Shown without a modal loop, the dialog just hides.
void Mididevices::OnDone(wxCommandEvent&)
{
    EndDialog(0);
}
