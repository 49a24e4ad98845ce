/*
 * Creates the dialog in one or two steps: the default constructor leaves it without a window until
 * Create is called, the other constructor calls Create itself.
 */
#include "primitives/qvxModuleChooser/chooseModuleDialog.h"

wxIMPLEMENT_DYNAMIC_CLASS(chooseModuleDialog, wxDialog);

chooseModuleDialog::chooseModuleDialog() = default;

chooseModuleDialog::chooseModuleDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                       const wxPoint& position, const wxSize& size, long style)
{
    Create(parent, id, caption, position, size, style);
}

chooseModuleDialog::~chooseModuleDialog() = default;

bool chooseModuleDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& position,
                                const wxSize& size, long style)
{
    m_iSelectedModule = -1;
    // Command events from the children stop at the dialog instead of travelling up to its parent
    // window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    return wxDialog::Create(parent, id, caption, position, size, style, "dialog");
}

void chooseModuleDialog::setModuleLists(const std::vector<MODULE_CATEGORY_INFO>&, const std::vector<MODULE_CORE_INFO>&,
                                        int)
{
}
