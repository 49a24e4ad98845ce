// The panel of the Tolvik Fernhold power amp: output level, resonance and
// presence. Switching the module on or off reads the knobs back as well.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class power_tolvikFernhold_gui : public qvxTolvikPanelFrame {
public:
    using qvxTolvikPanelFrame::qvxTolvikPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "power_tolvikFernhold_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobResonance(wxScrollEvent& event);
    void OnKnobPresence(wxScrollEvent& event);
    void OnKnobOutputAdjust(wxScrollEvent& event);

private:
    qvxControl* m_pOutputAdjust = nullptr;
    qvxControl* m_pResonance = nullptr;
    qvxControl* m_pPresence = nullptr;

    wxDECLARE_EVENT_TABLE();
};
