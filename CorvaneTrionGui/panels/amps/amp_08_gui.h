// amp_08's face: a bass and a guitar channel on one set of gain and tone
// knobs, chosen by a two-position switch (position 0 guitar). A channel
// change shows the chosen channel's settings at once; the deep switch
// serves the bass channel only, the bright switch and the mid knob the
// guitar channel only.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;

class amp_08_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "amp_08_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void getButtonPosition(wxPoint& position) override;
    void OnReflectPresetOnGUI() override;

    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pEqBass, 244); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pEqMid, 245); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pEqTreble, 246); }
    void OnKnobGain(wxScrollEvent&) { sendKnob(m_pGain1, 106); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, 248); }
    void OnKnobDrive(wxScrollEvent&) { sendKnob(m_pDrive, 23); }
    void OnSwitchChannel(wxScrollEvent&);
    void OnSwitchDeep(wxScrollEvent&) { sendSwitch(m_pDeepSwitch, 19); }
    void OnSwitchBright(wxScrollEvent&) { sendSwitch(m_pBrightSwitch, 20); }

    qvxControl* m_pEqBass = nullptr;          // "IDS_EQ_BASS", 244; null when the skin lacks it
    qvxControl* m_pEqMid = nullptr;           // "IDS_EQ_MID", 245
    qvxControl* m_pEqTreble = nullptr;        // "IDS_EQ_TREBLE", 246
    qvxControl* m_pGain1 = nullptr;           // "IDS_GAIN1", 106
    qvxControl* m_pOutputAdjust = nullptr;    // "IDS_OUTPUT_ADJUST", 248
    qvxControl* m_pDrive = nullptr;           // "IDS_DRIVE", 23
    qvxControl* m_pChannelSwitch = nullptr;   // "IDS_CHANNELSWITCH", bool 4, guitar at position 0
    qvxControl* m_pDeepSwitch = nullptr;      // "IDS_DEEPSWITCH", bool 19, true at position 0
    qvxControl* m_pBrightSwitch = nullptr;    // "IDS_BRIGHTSWITCH", bool 20, true at position 0

private:
    wxDECLARE_EVENT_TABLE();
};
