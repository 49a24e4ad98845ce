// The panel of amp_tolvikHexan: the Hexan preamp's face (the Hexan panel
// frame) with the power section's resonance and presence knobs. Its
// reflect and its mid knob log their scope.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxHexanPanelFrame.h"

class amp_tolvikHexan_gui : public qvxHexanPanelFrame {
public:
    using qvxHexanPanelFrame::qvxHexanPanelFrame;

    wxString getBackgroundName() override { return "amp_tolvikHexan_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;
    void OnKnobMid(wxScrollEvent& event) override;

private:
    wxDECLARE_EVENT_TABLE();
};
