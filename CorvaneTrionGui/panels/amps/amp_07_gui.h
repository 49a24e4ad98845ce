// amp_07's face: seven knobs and five voicing buttons acting as one choice
// the module keeps. Each press redraws the panel from the module, so the
// knobs show the new voicing's values; presence has no say in the modern
// voicing (2) and is greyed there. Switching the module on or off is the
// reflect alone: only the twelve controls follow, the header keeps its state.
#pragma once

#include "CorvaneTrion/params/ids/amp_07Ids.h"
#include "CorvaneTrion/params/ids/qvxcGenericAmpIds.h"
#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class qvxPushButton;

class amp_07_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    void OnEnableDisable() override { OnReflectPresetOnGUI(); }
    wxString getBackgroundName() override { return "amp_07_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void getButtonPosition(wxPoint& position) override;
    void OnReflectPresetOnGUI() override;

    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pEqBass, qvxcGenericAmpIds::kAmpBass); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pEqMid, qvxcGenericAmpIds::kAmpMid); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pEqTreble, qvxcGenericAmpIds::kAmpTreble); }
    void OnKnobGain(wxScrollEvent&) { sendKnob(m_pGain1, amp_07Ids::kGain1); }
    void OnKnobPresence(wxScrollEvent&) { sendKnob(m_pPresence, qvxcGenericAmpIds::kAmpPresence); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, qvxcGenericAmpIds::kOutputAdjust); }
    void OnKnobDrive(wxScrollEvent&) { sendKnob(m_pDrive, amp_07Ids::kDrive); }
    void OnButtonOrNorm(wxCommandEvent&) { sendVoicing(m_pOrNorm, amp_07Ids::kOrangeNormal); }
    void OnButtonOrCln(wxCommandEvent&) { sendVoicing(m_pOrCln, amp_07Ids::kOrangeClean); }
    void OnButtonOrMod(wxCommandEvent&) { sendVoicing(m_pOrMod, amp_07Ids::kOrangeModern); }
    void OnButtonRedNorm(wxCommandEvent&) { sendVoicing(m_pRedNorm, amp_07Ids::kRedNormal); }
    void OnButtonRedVint(wxCommandEvent&) { sendVoicing(m_pRedVint, amp_07Ids::kRedVintage); }

    qvxControl* m_pEqBass = nullptr;        // "IDS_EQ_BASS"; null when the skin lacks it
    qvxControl* m_pEqMid = nullptr;         // "IDS_EQ_MID"
    qvxControl* m_pEqTreble = nullptr;      // "IDS_EQ_TREBLE"
    qvxControl* m_pPresence = nullptr;      // "IDS_PRESENCE"
    qvxControl* m_pGain1 = nullptr;         // "IDS_GAIN1"
    qvxControl* m_pOutputAdjust = nullptr;  // "IDS_OUTPUT_ADJUST"
    qvxControl* m_pDrive = nullptr;         // "IDS_DRIVE"
    qvxPushButton* m_pOrNorm = nullptr;     // "IDS_OR_NORM", voicing 0
    qvxPushButton* m_pOrCln = nullptr;      // "IDS_OR_CLN", voicing 1
    qvxPushButton* m_pOrMod = nullptr;      // "IDS_OR_MOD", voicing 2 (modern)
    qvxPushButton* m_pRedNorm = nullptr;    // "IDS_RED_NORM", voicing 3
    qvxPushButton* m_pRedVint = nullptr;    // "IDS_RED_VINT", voicing 4

private:
    // The pressed state as it is (the module ignores a release), then the
    // whole panel from the module.
    void sendVoicing(qvxPushButton* b, int32_t id);

    wxDECLARE_EVENT_TABLE();
};
