/*
 * Keeps the size given at construction for DoGetBestSize.
 */
#include "CorvaneLive_All/wxPanelDiscrete.h"

// The bound handler is empty and does not call Skip, so the default erase does not run.
wxBEGIN_EVENT_TABLE(wxPanelDiscrete, wxPanel)
    EVT_ERASE_BACKGROUND(wxPanelDiscrete::OnEraseBackground)
wxEND_EVENT_TABLE()

wxPanelDiscrete::wxPanelDiscrete(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                 long style, const wxString& name)
    : wxPanel(parent, id, position, size, style, name), m_width(size.GetWidth()), m_height(size.GetHeight())
{
}
