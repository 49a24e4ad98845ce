// The panel of amp_tolvikRostan: the Rostan panel frame as it stands, the
// preamp's face with the amplifier's skin.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxRostanPanelFrame.h"

class amp_tolvikRostan_gui : public qvxRostanPanelFrame {
public:
    using qvxRostanPanelFrame::qvxRostanPanelFrame;

    wxString getBackgroundName() override { return "amp_tolvikRostan_background.jpg"; }
    bool OnCreatePanelAndControls() override;
};
