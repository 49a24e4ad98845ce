// The panel of the Tolvik Fernhold preamp: the Fernhold panel frame as it
// stands, two gains, tone stack, reverb, output level, the channel button
// and three switches.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxFernholdPanelFrame.h"

class pre_tolvikFernhold_gui : public qvxFernholdPanelFrame {
public:
    using qvxFernholdPanelFrame::qvxFernholdPanelFrame;

    wxString getBackgroundName() override { return "pre_tolvikFernhold_background.jpg"; }
    bool OnCreatePanelAndControls() override;
};
