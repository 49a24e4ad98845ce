// The panel of amp_tolvikFernhold: two channels on kClean (true the clean
// channel; the channel button is pressed for the lead one). The clean
// channel's bright button and the lead channel's second gain and two boosts
// are greyed while the other channel is chosen; the channel button reflects
// at once so the greying follows. The buttons do not tell the host.
#pragma once

#include "CorvaneTrion/params/ids/amp_tolvikFernholdIds.h"
#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class amp_tolvikFernhold_gui : public qvxTolvikPanelFrame {
public:
    using qvxTolvikPanelFrame::qvxTolvikPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "amp_tolvikFernhold_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobFirstGain(wxScrollEvent&) { sendKnob(m_pFirstGain, amp_tolvikFernholdIds::kFirstGain); }
    void OnKnobSecondGain(wxScrollEvent&) { sendKnob(m_pSecondGain, amp_tolvikFernholdIds::kSecondGain); }
    void OnKnobReverb(wxScrollEvent&) { sendKnob(m_pReverb, amp_tolvikFernholdIds::kReverb); }
    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pBass, amp_tolvikFernholdIds::kAmpBass); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pMid, amp_tolvikFernholdIds::kAmpMid); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pTreble, amp_tolvikFernholdIds::kAmpTreble); }
    void OnKnobResonance(wxScrollEvent&) { sendKnob(m_pResonance, amp_tolvikFernholdIds::kAmpResonance); }
    void OnKnobPresence(wxScrollEvent&) { sendKnob(m_pPresence, amp_tolvikFernholdIds::kAmpPresence); }
    void OnKnobOutputAdjust(wxScrollEvent&) { sendKnob(m_pOutputAdjust, amp_tolvikFernholdIds::kOutputAdjust); }
    void OnButtonChannel(wxCommandEvent&);
    void OnButtonBright(wxCommandEvent&) { sendToggle(m_pBright, amp_tolvikFernholdIds::kBright, false, false); }
    void OnButtonVolumeBoost(wxCommandEvent&)
    {
        sendToggle(m_pVolumeBoost, amp_tolvikFernholdIds::kVolumeBoost, false, false);
    }
    void OnButtonGainBoost(wxCommandEvent&)
    {
        sendToggle(m_pGainBoost, amp_tolvikFernholdIds::kGainBoost, false, false);
    }

    qvxControl* m_pOutputAdjust = nullptr;
    qvxControl* m_pFirstGain = nullptr;
    qvxControl* m_pSecondGain = nullptr;
    qvxControl* m_pBass = nullptr;
    qvxControl* m_pMid = nullptr;
    qvxControl* m_pTreble = nullptr;
    qvxControl* m_pReverb = nullptr;
    qvxControl* m_pResonance = nullptr;
    qvxControl* m_pPresence = nullptr;
    qvxPushButton* m_pChannel = nullptr;   // pressed: kClean false, the lead channel
    qvxPushButton* m_pBright = nullptr;
    qvxPushButton* m_pVolumeBoost = nullptr;
    qvxPushButton* m_pGainBoost = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};
