// amp_04's face: amp_03's without the presence knob, its header buttons a
// little lower.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;

class amp_04_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "amp_04_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void getButtonPosition(wxPoint& position) override;
    void OnReflectPresetOnGUI() override;

    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pEqBass, 244); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pEqMid, 245); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pEqTreble, 246); }
    void OnKnobGain(wxScrollEvent&) { sendKnob(m_pGain1, 106); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, 248); }
    void OnKnobDrive(wxScrollEvent&) { sendKnob(m_pDrive, 23); }
    void OnSwitchClean(wxScrollEvent&) { sendSwitch(m_pCleanSwitch, 4); }

    qvxControl* m_pEqBass = nullptr;         // "IDS_EQ_BASS", 244; null when the skin lacks it
    qvxControl* m_pEqMid = nullptr;          // "IDS_EQ_MID", 245
    qvxControl* m_pEqTreble = nullptr;       // "IDS_EQ_TREBLE", 246
    qvxControl* m_pGain1 = nullptr;          // "IDS_GAIN1", 106
    qvxControl* m_pOutputAdjust = nullptr;   // "IDS_OUTPUT_ADJUST", 248
    qvxControl* m_pDrive = nullptr;          // "IDS_DRIVE", 23
    qvxControl* m_pCleanSwitch = nullptr;    // "IDS_CLEANSWITCH", bool 4, true at position 0

private:
    wxDECLARE_EVENT_TABLE();
};
