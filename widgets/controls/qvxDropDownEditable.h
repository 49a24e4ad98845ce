// The small modal dialog in which the selected item of an editable
// drop-down is renamed: a text field as wide as the drop-down and "Done",
// over the drop-down. Enter or "Done" write the text once through the
// pointer; Escape or a click beside the controls end without writing.
#pragma once

#include <wx/dialog.h>
#include <wx/textctrl.h>

class qvxDropDown;

// A text field whose Escape confirms without writing.
class qvxDropDownTextCtrl : public wxTextCtrl {
public:
    using wxTextCtrl::wxTextCtrl;
    bool m_escaped = false;   // the last key handled was Escape

private:
    void OnChar(wxKeyEvent& event);
    wxDECLARE_EVENT_TABLE();
};

class qvxDropDownEditable : public wxDialog {
public:
    qvxDropDownEditable(qvxDropDown* owner, wxString* text);

    // Writes the field into the text unless Escape ended the edit; never
    // writes twice.
    void assimilate();

    wxString* m_pText = nullptr;                  // not owned; null once nothing may be written
    qvxDropDownTextCtrl* m_pTextCtrl = nullptr;   // child window

private:
    void OnEnter(wxCommandEvent& event);
    void OnMouseClick(wxMouseEvent& event);
    void OnButtonOk(wxCommandEvent& event);
    void OnButtonCancel(wxCommandEvent& event);
    wxDECLARE_EVENT_TABLE();
};
