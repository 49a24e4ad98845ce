// The panel of amp_tolvikRostan: its tone and gain dials read 1 to 12 while
// the module keeps 0 to 10 (the reverb 0 to 100), through the Rostan dial
// pair; the output knob is unscaled. The channel and boost buttons send and
// notify but do not reflect (they already show their new state). No
// enabling rules of its own.
#pragma once

#include "CorvaneTrion/params/ids/amp_tolvikRostanIds.h"
#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class amp_tolvikRostan_gui : public qvxTolvikPanelFrame {
public:
    using qvxTolvikPanelFrame::qvxTolvikPanelFrame;

    wxString getBackgroundName() override { return "amp_tolvikRostan_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobNormal(wxScrollEvent&) { sendDial(m_pNormal, amp_tolvikRostanIds::kNormal, 1.0f); }
    void OnKnobPre(wxScrollEvent&) { sendDial(m_pPre, amp_tolvikRostanIds::kPre, 1.0f); }
    void OnKnobPost(wxScrollEvent&) { sendDial(m_pPost, amp_tolvikRostanIds::kPost, 1.0f); }
    void OnKnobReverb(wxScrollEvent&) { sendDial(m_pReverb, amp_tolvikRostanIds::kReverb, 10.0f); }
    void OnKnobBass(wxScrollEvent&) { sendDial(m_pBass, amp_tolvikRostanIds::kAmpBass, 1.0f); }
    void OnKnobMid(wxScrollEvent&) { sendDial(m_pMid, amp_tolvikRostanIds::kAmpMid, 1.0f); }
    void OnKnobTreble(wxScrollEvent&) { sendDial(m_pTreble, amp_tolvikRostanIds::kAmpTreble, 1.0f); }
    void OnKnobOutputAdjust(wxScrollEvent&) { sendKnob(m_pOutputAdjust, amp_tolvikRostanIds::kOutputAdjust); }
    void OnButtonGainChannel(wxCommandEvent&) { sendToggle(m_pGainChannel, amp_tolvikRostanIds::kClean, true, true); }
    void OnButtonBoost(wxCommandEvent&) { sendToggle(m_pBoost, amp_tolvikRostanIds::kBoost, false, true); }

    qvxControl* m_pNormal = nullptr;
    qvxControl* m_pPre = nullptr;
    qvxControl* m_pPost = nullptr;
    qvxControl* m_pReverb = nullptr;
    qvxControl* m_pBass = nullptr;
    qvxControl* m_pMid = nullptr;
    qvxControl* m_pTreble = nullptr;
    qvxControl* m_pOutputAdjust = nullptr;
    qvxPushButton* m_pGainChannel = nullptr;   // pressed: kClean false
    qvxPushButton* m_pBoost = nullptr;

private:
    // The dial's reading mapped onto the parameter's range, times scale.
    void sendDial(qvxControl* c, int32_t id, float scale);
    // The parameter divided by scale, shown on the dial's scale.
    void showDial(qvxControl* c, int32_t id, float scale, float& holder);

    wxDECLARE_EVENT_TABLE();
};
