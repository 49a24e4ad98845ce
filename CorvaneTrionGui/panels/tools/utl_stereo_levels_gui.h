// The stereo level meter's panel: the level meters' design with one gain
// per channel (28 left, 229 right), each learning from its own channel.
#pragma once

#include "CorvaneTrionGui/panels/tools/utl_levels_gui.h"

class utl_stereo_levels_gui : public qvxLevelsPanel {
public:
    utl_stereo_levels_gui(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                          const wxPoint& position)
        : qvxLevelsPanel(parent, module, engine, position, true)
    {
    }
    wxString getBackgroundName() override { return "utl_stereo_levels_background.jpg"; }
    bool OnCreatePanelAndControls() override
    {
        return createControls("IDS_UTL_STEREO_LEVELS_GUI", "utl_stereo_levels_gui");
    }
};
