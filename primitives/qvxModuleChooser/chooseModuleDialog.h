// The modal dialog from which the player picks a module kind to insert into
// the rack or to put in place of a module: a row of category buttons over a
// scrolled list of the category's kinds, each with its logo, name and
// description. The opener reads m_iSelectedModule after the modal loop.
#pragma once

#include <wx/dialog.h>

#include <vector>

#include "primitives/qvxAudioPlugin/qvxEngineTypes.h"

class wxBoxSizer;
class wxPanel;
class wxScrolledWindow;

class chooseModuleDialog : public wxDialog {
public:
    chooseModuleDialog();
    chooseModuleDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position,
                       const wxSize& size, long style = wxDEFAULT_DIALOG_STYLE);
    ~chooseModuleDialog() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position,
                const wxSize& size, long style = wxDEFAULT_DIALOG_STYLE);

    // Shows the categories and the kinds of the registry (index = kind);
    // category -1 keeps the one shown last.
    void setModuleLists(const std::vector<MODULE_CATEGORY_INFO>& categories,
                        const std::vector<MODULE_CORE_INFO>& modules, int category);

    int m_iSelectedModule = -1;  // index of the chosen kind; -1 until one is chosen

private:
    wxDECLARE_DYNAMIC_CLASS(chooseModuleDialog);
};
