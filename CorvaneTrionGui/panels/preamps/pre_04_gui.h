// The panel of the generic preamp pre_04: bass, treble, gain, output level
// and a deep switch (pre_04Ids::kDeepSwitch, on at position 0). It has no
// mid control. Every value lives in the module; the reflect reads them all
// back.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class pre_04_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "pre_04_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobEqBass(wxScrollEvent& event);
    void OnKnobEqTreble(wxScrollEvent& event);
    void OnKnobGain1(wxScrollEvent& event);
    void OnKnobOutputAdjust(wxScrollEvent& event);
    void OnKnobDeepswitch(wxScrollEvent& event);

private:
    qvxControl* m_pEqBass = nullptr;
    qvxControl* m_pEqTreble = nullptr;
    qvxControl* m_pGain1 = nullptr;
    qvxControl* m_pOutputAdjust = nullptr;
    qvxControl* m_pDeepswitch = nullptr;

    wxDECLARE_EVENT_TABLE();
};
