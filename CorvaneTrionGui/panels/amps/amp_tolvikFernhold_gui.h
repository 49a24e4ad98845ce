// The panel of amp_tolvikFernhold: the Fernhold preamp's face (the Fernhold
// panel frame) with the power section's resonance and presence knobs, which
// the channel's greying leaves alone.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxFernholdPanelFrame.h"

class amp_tolvikFernhold_gui : public qvxFernholdPanelFrame {
public:
    using qvxFernholdPanelFrame::qvxFernholdPanelFrame;

    wxString getBackgroundName() override { return "amp_tolvikFernhold_background.jpg"; }
    bool OnCreatePanelAndControls() override;

private:
    wxDECLARE_EVENT_TABLE();
};
