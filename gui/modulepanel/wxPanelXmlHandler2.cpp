/*
 * Turns a wxPanel node into a window, filling the instance the caller passed in or a new panel
 * when there is none.
 */
#include "gui/modulepanel/wxPanelXmlHandler2.h"

#include "gui/modulepanel/qvxModulePanel.h"

#include <wx/panel.h>

wxIMPLEMENT_DYNAMIC_CLASS(wxPanelXmlHandler2, wxXmlResourceHandler);

wxPanelXmlHandler2::wxPanelXmlHandler2()
{
    XRC_ADD_STYLE(wxTAB_TRAVERSAL);
    XRC_ADD_STYLE(wxWS_EX_VALIDATE_RECURSIVELY);
    // Worth no bits: the name is accepted in a style list and changes nothing.
    AddStyle("wxNO_3D", 0);
    AddWindowStyles();
}

bool wxPanelXmlHandler2::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "wxPanel");
}

wxObject* wxPanelXmlHandler2::DoCreateResource()
{
    wxPanel* panel = m_instance ? wxDynamicCast(m_instance, wxPanel) : nullptr;
    if (!panel)
        panel = new wxPanel;
    wxPoint position = GetPosition();
    if (auto* slot = dynamic_cast<qvxModulePanel*>(panel))
        position = slot->m_position;
    // The window must exist before the next two calls, which set its attributes and parent
    // children to it.
    panel->Create(m_parentAsWindow, GetID(), position, GetSize(), GetStyle("style", wxTAB_TRAVERSAL), GetName());
    SetupWindow(panel);
    CreateChildren(panel);
    return panel;
}
