// The plain panel the engine builds its rack in. It keeps exactly the size
// the engine asked for, whatever a sizer would prefer, and paints no
// background under the skinned rack.
#pragma once

#include <wx/panel.h>

class wxPanelDiscrete : public wxPanel {
public:
    wxPanelDiscrete(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                    const wxString& name);

protected:
    wxSize DoGetBestSize() const override { return wxSize(m_width, m_height); }

private:
    void OnEraseBackground(wxEraseEvent&) {}

    int32_t m_width;    // as asked by the engine
    int32_t m_height;

    wxDECLARE_EVENT_TABLE();
};
