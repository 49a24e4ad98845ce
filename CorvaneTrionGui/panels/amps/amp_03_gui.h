// amp_03's face: gain, the tone stack with presence, the power amp's drive,
// the output level and a two-position clean switch (position 0 clean).
#pragma once

#include "CorvaneTrion/params/ids/amp_03Ids.h"
#include "CorvaneTrion/params/ids/qvxcGenericAmpIds.h"
#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;

class amp_03_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "amp_03_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pEqBass, qvxcGenericAmpIds::kAmpBass); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pEqMid, qvxcGenericAmpIds::kAmpMid); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pEqTreble, qvxcGenericAmpIds::kAmpTreble); }
    void OnKnobGain(wxScrollEvent&) { sendKnob(m_pGain1, amp_03Ids::kGain1); }
    void OnKnobPresence(wxScrollEvent&) { sendKnob(m_pPresence, qvxcGenericAmpIds::kAmpPresence); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, qvxcGenericAmpIds::kOutputAdjust); }
    void OnKnobDrive(wxScrollEvent&) { sendKnob(m_pDrive, amp_03Ids::kDrive); }
    void OnSwitchClean(wxScrollEvent&) { sendSwitch(m_pCleanSwitch, amp_03Ids::kCleanSwitch); }

    qvxControl* m_pEqBass = nullptr;        // "IDS_EQ_BASS"; null when the skin lacks it
    qvxControl* m_pEqMid = nullptr;         // "IDS_EQ_MID"
    qvxControl* m_pEqTreble = nullptr;      // "IDS_EQ_TREBLE"
    qvxControl* m_pPresence = nullptr;      // "IDS_PRESENCE"
    qvxControl* m_pGain1 = nullptr;         // "IDS_GAIN1"
    qvxControl* m_pOutputAdjust = nullptr;  // "IDS_OUTPUT_ADJUST"
    qvxControl* m_pDrive = nullptr;         // "IDS_DRIVE"
    qvxControl* m_pCleanSwitch = nullptr;   // "IDS_CLEANSWITCH", a bool, true at position 0

private:
    wxDECLARE_EVENT_TABLE();
};
