// The panel of the Tolvik Rostan preamp: the Rostan panel frame as it stands,
// the dial-scaled knobs, the output level and the channel and boost buttons.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxRostanPanelFrame.h"

class pre_tolvikRostan_gui : public qvxRostanPanelFrame {
public:
    using qvxRostanPanelFrame::qvxRostanPanelFrame;

    wxString getBackgroundName() override { return "pre_tolvikRostan_background.jpg"; }
    bool OnCreatePanelAndControls() override;
};
