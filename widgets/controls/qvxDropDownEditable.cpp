#include "widgets/controls/qvxDropDownEditable.h"

#include "widgets/controls/qvxDropDown.h"
#include "base/message/qvxLog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

wxBEGIN_EVENT_TABLE(qvxDropDownTextCtrl, wxTextCtrl)
    EVT_CHAR(qvxDropDownTextCtrl::OnChar)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(qvxDropDownEditable, wxDialog)
    EVT_TEXT_ENTER(XRCID("IDS_TEXTEDIT"), qvxDropDownEditable::OnEnter)
    EVT_LEFT_DOWN(qvxDropDownEditable::OnMouseClick)
    EVT_BUTTON(XRCID("IDS_PRESS_OK"), qvxDropDownEditable::OnButtonOk)
    EVT_BUTTON(XRCID("IDS_PRESS_CANCEL"), qvxDropDownEditable::OnButtonCancel)
wxEND_EVENT_TABLE()

void qvxDropDownTextCtrl::OnChar(wxKeyEvent& event)
{
    m_escaped = false;
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    m_escaped = true;
    wxCommandEvent enter(wxEVT_COMMAND_TEXT_ENTER, GetId());
    enter.SetEventObject(this);
    enter.SetString(GetValue());
    GetEventHandler()->ProcessEvent(enter);
}

qvxDropDownEditable::qvxDropDownEditable(qvxDropDown* owner, wxString* text)
{
    wxPoint at = owner->GetPosition();
    if (owner->GetParent())
        at = owner->GetParent()->ClientToScreen(at);
    Create(owner, wxID_ANY, wxString(), at, wxDefaultSize, 0);
    m_pText = text;
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_pTextCtrl = new qvxDropDownTextCtrl(this, XRCID("IDS_TEXTEDIT"), *text, wxDefaultPosition,
                                          wxSize(owner->GetSize().x, -1), wxTE_PROCESS_ENTER);
    m_pTextCtrl->m_escaped = false;
    m_pTextCtrl->SetValue(*text);
    sizer->Add(m_pTextCtrl, 0, wxALIGN_CENTER_VERTICAL, 5);
    auto* done = new wxButton(this, XRCID("IDS_PRESS_OK"), "Done");
    done->SetDefault();
    sizer->Add(done, 0, wxALIGN_CENTER_VERTICAL, 5);
    SetSizerAndFit(sizer);
    // The toolkit centres a dialog on its parent when it first shows unless
    // it was moved since it was made: the position given at creation does
    // not count. Over the amp panels the box is not where the player asked
    // for it, and the clicks meant for it land on the rack behind.
    Move(at + wxPoint(1, 0));
    Move(at);
    // The name is typed at once, without a click into the field first.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        m_pTextCtrl->SetFocus();
        event.Skip();
    });
}

void qvxDropDownEditable::assimilate()
{
    QVX_SCOPE("qvxDropDownEditable::assimilate");
    if (!m_pTextCtrl->m_escaped && m_pText) {
        QVX_LOG(QVX_LOG_STATUS, "Fetching string value");
        *m_pText = m_pTextCtrl->GetValue();
    }
    m_pText = nullptr;
}

void qvxDropDownEditable::OnEnter(wxCommandEvent&)
{
    QVX_SCOPE("qvxDropDownEditable::OnEnter");
    assimilate();
    if (IsModal())
        EndModal(1);
}

void qvxDropDownEditable::OnButtonOk(wxCommandEvent& event)
{
    QVX_SCOPE("qvxDropDownEditable::OnButtonOk");
    OnEnter(event);
}

void qvxDropDownEditable::OnButtonCancel(wxCommandEvent&)
{
    QVX_SCOPE("qvxDropDownEditable::OnButtonCancel");
    m_pText = nullptr;
    if (IsModal())
        EndModal(1);
}

void qvxDropDownEditable::OnMouseClick(wxMouseEvent& event)
{
    QVX_SCOPE("qvxDropDownEditable::OnMouseClick");
    m_pText = nullptr;
    const wxSize client = GetClientSize();
    const wxPoint at = event.GetPosition();
    if (at.x < 0 || at.y < 0 || at.x > client.x || at.y > client.y) {
        QVX_LOG(QVX_LOG_STATUS, "Clicks outside area");
        if (IsModal())
            EndModal(1);
    }
}
