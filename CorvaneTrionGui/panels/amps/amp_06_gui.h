// amp_06's face: two gains, the tone stack with presence, the power amp's
// drive, the output level and the tremolo's depth and speed. Knobs only.
#pragma once

#include "CorvaneTrion/params/ids/amp_06Ids.h"
#include "CorvaneTrion/params/ids/qvxcGenericAmpIds.h"
#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;

class amp_06_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "amp_06_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    // A fixed place of its own rather than the base row moved down.
    void getButtonPosition(wxPoint& position) override { position = wxPoint(650, 60); }
    void OnReflectPresetOnGUI() override;

    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pEqBass, qvxcGenericAmpIds::kAmpBass); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pEqMid, qvxcGenericAmpIds::kAmpMid); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pEqTreble, qvxcGenericAmpIds::kAmpTreble); }
    void OnKnobGain1(wxScrollEvent&) { sendKnob(m_pGain1, amp_06Ids::kGain1); }
    void OnKnobGain2(wxScrollEvent&) { sendKnob(m_pGain2, amp_06Ids::kGain2); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, qvxcGenericAmpIds::kOutputAdjust); }
    void OnKnobDrive(wxScrollEvent&) { sendKnob(m_pDrive, amp_06Ids::kDrive); }
    void OnKnobTremoloDepth(wxScrollEvent&) { sendKnob(m_pTremoloDepth, amp_06Ids::kTremoloDepth); }
    void OnKnobTremoloSpeed(wxScrollEvent&) { sendKnob(m_pTremoloSpeed, amp_06Ids::kTremoloSpeed); }
    void OnKnobPresence(wxScrollEvent&) { sendKnob(m_pPresence, qvxcGenericAmpIds::kAmpPresence); }

    qvxControl* m_pEqBass = nullptr;        // "IDS_EQ_BASS"; null when the skin lacks it
    qvxControl* m_pEqMid = nullptr;         // "IDS_EQ_MID"
    qvxControl* m_pEqTreble = nullptr;      // "IDS_EQ_TREBLE"
    qvxControl* m_pGain1 = nullptr;         // "IDS_GAIN1"
    qvxControl* m_pGain2 = nullptr;         // "IDS_GAIN2"
    qvxControl* m_pOutputAdjust = nullptr;  // "IDS_OUTPUT_ADJUST"
    qvxControl* m_pTremoloDepth = nullptr;  // "IDS_TREMOLO_DEPTH"
    qvxControl* m_pTremoloSpeed = nullptr;  // "IDS_TREMOLO_SPEED"
    qvxControl* m_pDrive = nullptr;         // "IDS_DRIVE"
    qvxControl* m_pPresence = nullptr;      // "IDS_PRESENCE"

private:
    wxDECLARE_EVENT_TABLE();
};
