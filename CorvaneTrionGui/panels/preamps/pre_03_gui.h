// The panel of the generic preamp pre_03: tone stack, two gains, output
// level and a tremolo's depth and speed. Its header buttons stand 40 pixels
// left of the usual place, clear of the tremolo's knobs. Every value lives in the module;
// the reflect reads them all back.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class pre_03_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "pre_03_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void getButtonPosition(wxPoint& position) override;
    void OnReflectPresetOnGUI() override;

    void OnKnobEqBass(wxScrollEvent& event);
    void OnKnobEqMid(wxScrollEvent& event);
    void OnKnobEqTreble(wxScrollEvent& event);
    void OnKnobGain1(wxScrollEvent& event);
    void OnKnobGain2(wxScrollEvent& event);
    void OnKnobOutputAdjust(wxScrollEvent& event);
    void OnKnobTremoloDepth(wxScrollEvent& event);
    void OnKnobTremoloSpeed(wxScrollEvent& event);

private:
    qvxControl* m_pEqBass = nullptr;
    qvxControl* m_pEqMid = nullptr;
    qvxControl* m_pEqTreble = nullptr;
    qvxControl* m_pGain1 = nullptr;
    qvxControl* m_pGain2 = nullptr;
    qvxControl* m_pOutputAdjust = nullptr;
    qvxControl* m_pTremoloDepth = nullptr;
    qvxControl* m_pTremoloSpeed = nullptr;

    wxDECLARE_EVENT_TABLE();
};
