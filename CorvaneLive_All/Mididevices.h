// The modal dialog in which the user of CorvaneLive picks the MIDI input
// device. It edits the caller's PortMidi device number the moment an entry
// is picked, so it has no cancel; it neither stores the preference nor opens
// the input. A number that is no input device leaves the list without a
// selection and stays as it is.
#pragma once

#include <wx/dialog.h>

#include <cstdint>

class qvxPmSource;
class wxChoice;

class Mididevices : public wxDialog {
public:
    static constexpr wxWindowID ID_INPUT = 10002;
    static constexpr wxWindowID ID_DONE = 10004;

    Mididevices();
    Mididevices(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);
    ~Mididevices() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                long style);

    // Lists PortMidi's input devices, each with its device number. Neither
    // argument is owned; both must outlive the dialog.
    void init(qvxPmSource& source, int32_t* device);

private:
    void createControls();

    void OnInputDevice(wxCommandEvent& event);
    void OnDone(wxCommandEvent& event);

    int32_t* m_pDevice = nullptr;        // caller's PortMidi device number; null until init
    wxChoice* m_pInputList = nullptr;    // entries carry the device number; owned by the dialog

    wxDECLARE_DYNAMIC_CLASS(Mididevices);
    wxDECLARE_EVENT_TABLE();
};
