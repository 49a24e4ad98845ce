// amp_08's face: a bass and a guitar channel on one set of gain and tone
// knobs, chosen by a two-position switch (position 0 guitar). A channel
// change shows the chosen channel's settings at once; the deep switch
// serves the bass channel only, the bright switch and the mid knob the
// guitar channel only.
#pragma once

#include "CorvaneTrion/params/ids/amp_08Ids.h"
#include "CorvaneTrion/params/ids/qvxcGenericAmpIds.h"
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

    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pEqBass, qvxcGenericAmpIds::kAmpBass); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pEqMid, qvxcGenericAmpIds::kAmpMid); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pEqTreble, qvxcGenericAmpIds::kAmpTreble); }
    void OnKnobGain(wxScrollEvent&) { sendKnob(m_pGain1, amp_08Ids::kGain1); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, qvxcGenericAmpIds::kOutputAdjust); }
    void OnKnobDrive(wxScrollEvent&) { sendKnob(m_pDrive, amp_08Ids::kDrive); }
    void OnSwitchChannel(wxScrollEvent&);
    void OnSwitchDeep(wxScrollEvent&) { sendSwitch(m_pDeepSwitch, amp_08Ids::kDeepSwitch); }
    void OnSwitchBright(wxScrollEvent&) { sendSwitch(m_pBrightSwitch, amp_08Ids::kBrightSwitch); }

    qvxControl* m_pEqBass = nullptr;         // "IDS_EQ_BASS"; null when the skin lacks it
    qvxControl* m_pEqMid = nullptr;          // "IDS_EQ_MID"
    qvxControl* m_pEqTreble = nullptr;       // "IDS_EQ_TREBLE"
    qvxControl* m_pGain1 = nullptr;          // "IDS_GAIN1"
    qvxControl* m_pOutputAdjust = nullptr;   // "IDS_OUTPUT_ADJUST"
    qvxControl* m_pDrive = nullptr;          // "IDS_DRIVE"
    qvxControl* m_pChannelSwitch = nullptr;  // "IDS_CHANNELSWITCH", a bool, guitar at position 0
    qvxControl* m_pDeepSwitch = nullptr;     // "IDS_DEEPSWITCH", a bool, true at position 0
    qvxControl* m_pBrightSwitch = nullptr;   // "IDS_BRIGHTSWITCH", a bool, true at position 0

private:
    wxDECLARE_EVENT_TABLE();
};
