// The panel of the generic preamp pre_05: tone stack, gain, output level and
// a bright switch (pre_05Ids::kBrightSwitch, on at position 0). Every value
// lives in the module; the reflect reads them all back.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class pre_05_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "pre_05_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobEqBass(wxScrollEvent& event);
    void OnKnobEqMid(wxScrollEvent& event);
    void OnKnobEqTreble(wxScrollEvent& event);
    void OnKnobGain1(wxScrollEvent& event);
    void OnKnobOutputAdjust(wxScrollEvent& event);
    void OnKnobBrightswitch(wxScrollEvent& event);

private:
    qvxControl* m_pEqBass = nullptr;
    qvxControl* m_pEqMid = nullptr;
    qvxControl* m_pEqTreble = nullptr;
    qvxControl* m_pGain1 = nullptr;
    qvxControl* m_pOutputAdjust = nullptr;
    qvxControl* m_pBrightswitch = nullptr;

    wxDECLARE_EVENT_TABLE();
};
