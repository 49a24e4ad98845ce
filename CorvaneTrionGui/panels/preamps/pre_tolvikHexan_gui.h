// The panel of the Tolvik Hexan preamp: the Hexan panel frame as it stands,
// a lead and a rhythm channel with a gain and a post knob each, a shared
// tone stack, output level, four switches and two channel lamps.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxHexanPanelFrame.h"

class pre_tolvikHexan_gui : public qvxHexanPanelFrame {
public:
    using qvxHexanPanelFrame::qvxHexanPanelFrame;

    wxString getBackgroundName() override { return "pre_tolvikHexan_background.jpg"; }
    bool OnCreatePanelAndControls() override;
};
