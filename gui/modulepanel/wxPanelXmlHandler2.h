// The only "wxPanel" handler of our XRC resources: it loads a panel into an
// existing module panel and places it at the panel's own rack position
// instead of the resource's "pos".
#pragma once

#include <wx/xrc/xmlres.h>

class wxPanelXmlHandler2 : public wxXmlResourceHandler {
public:
    wxPanelXmlHandler2();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(wxPanelXmlHandler2);
};
