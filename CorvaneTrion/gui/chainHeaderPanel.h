// The first panel of the rack: what belongs to the whole chain rather than
// to one module (input and output levels and meters, auto-level buttons,
// banks and programs, help, about and options). A module panel without a
// module: its knobs drive the engine's own parameters.
#pragma once

#include "primitives/qvxModulePanel/qvxModulePanel.h"

class chainHeaderPanel : public qvxModulePanel {
public:
    chainHeaderPanel(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                     const wxPoint& position);
    ~chainHeaderPanel() override;
};
