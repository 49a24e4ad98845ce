// The panel of the generic preamp pre_02: tone stack, two gains and a
// volume that is its output level. Every value lives in the module;
// the reflect reads them all back.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class pre_02_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "pre_02_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobEqBass(wxScrollEvent& event);
    void OnKnobEqMid(wxScrollEvent& event);
    void OnKnobEqTreble(wxScrollEvent& event);
    void OnKnobGain1(wxScrollEvent& event);
    void OnKnobGain2(wxScrollEvent& event);
    void OnKnobVolume(wxScrollEvent& event);

private:
    qvxControl* m_pEqBass = nullptr;
    qvxControl* m_pEqMid = nullptr;
    qvxControl* m_pEqTreble = nullptr;
    qvxControl* m_pGain1 = nullptr;
    qvxControl* m_pGain2 = nullptr;
    qvxControl* m_pVolume = nullptr;

    wxDECLARE_EVENT_TABLE();
};
