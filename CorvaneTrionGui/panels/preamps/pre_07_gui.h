// The panel of the generic preamp pre_07: tone stack, gain and output level. Every value lives in the module;
// the reflect reads them all back.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class pre_07_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "pre_07_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobEqBass(wxScrollEvent& event);
    void OnKnobEqMid(wxScrollEvent& event);
    void OnKnobEqTreble(wxScrollEvent& event);
    void OnKnobGain1(wxScrollEvent& event);
    void OnKnobOutputAdjust(wxScrollEvent& event);

private:
    qvxControl* m_pEqBass = nullptr;
    qvxControl* m_pEqMid = nullptr;
    qvxControl* m_pEqTreble = nullptr;
    qvxControl* m_pGain1 = nullptr;
    qvxControl* m_pOutputAdjust = nullptr;

    wxDECLARE_EVENT_TABLE();
};
