// The panel of a module kind that has no panel of its own yet: the kind's
// name plate from the skin ("<kind>_background.jpg") with the slot's header
// buttons, so that every kind can be inserted, seen, switched, dragged and
// saved. GUI thread only.
#pragma once

#include "gui/modulepanel/qvxModulePanel.h"

#include <string>

class qvxNamePlatePanel : public qvxModulePanel {
public:
    qvxNamePlatePanel(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                      const wxPoint& position, const std::string& kind)
        : qvxModulePanel(parent, module, engine, position), m_kind(kind)
    {
    }

    wxString getBackgroundName() override { return wxString::FromUTF8(m_kind + "_background.jpg"); }

private:
    std::string m_kind;   // the module kind's name, read once while the engine lock was held
};
