// The Jorx head's face: the Jorx preamp's (the Jorx panel frame) with the
// power section's resonance and presence knobs. Without a face it reads
// nothing back, and any window of the skin serves as a lamp.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxJorxPanelFrame.h"

class amp_tolvikJorx_gui : public qvxJorxPanelFrame {
public:
    using qvxJorxPanelFrame::qvxJorxPanelFrame;

    wxString getBackgroundName() override { return "amp_tolvikJorx_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnSwitchFat(wxScrollEvent&) { switchFat(); }

private:
    wxDECLARE_EVENT_TABLE();
};
