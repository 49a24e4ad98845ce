// The panel of amp_tolvikFernhold: two channels on bool 4 (true the clean
// channel; the channel button is pressed for the lead one). The clean
// channel's bright button and the lead channel's second gain and two boosts
// are greyed while the other channel is chosen; the channel button reflects
// at once so the greying follows. The buttons do not tell the host.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class amp_tolvikFernhold_gui : public qvxTolvikPanelFrame {
public:
    using qvxTolvikPanelFrame::qvxTolvikPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "amp_tolvikFernhold_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobFirstGain(wxScrollEvent&) { sendKnob(m_pFirstGain, 106); }
    void OnKnobSecondGain(wxScrollEvent&) { sendKnob(m_pSecondGain, 107); }
    void OnKnobReverb(wxScrollEvent&) { sendKnob(m_pReverb, 162); }
    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pBass, 244); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pMid, 245); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pTreble, 246); }
    void OnKnobResonance(wxScrollEvent&) { sendKnob(m_pResonance, 261); }
    void OnKnobPresence(wxScrollEvent&) { sendKnob(m_pPresence, 247); }
    void OnKnobOutputAdjust(wxScrollEvent&) { sendKnob(m_pOutputAdjust, 248); }
    void OnButtonChannel(wxCommandEvent&);
    void OnButtonBright(wxCommandEvent&) { sendToggle(m_pBright, 19, false, false); }
    void OnButtonVolumeBoost(wxCommandEvent&) { sendToggle(m_pVolumeBoost, 20, false, false); }
    void OnButtonGainBoost(wxCommandEvent&) { sendToggle(m_pGainBoost, 21, false, false); }

    qvxControl* m_pOutputAdjust = nullptr;
    qvxControl* m_pFirstGain = nullptr;
    qvxControl* m_pSecondGain = nullptr;
    qvxControl* m_pBass = nullptr;
    qvxControl* m_pMid = nullptr;
    qvxControl* m_pTreble = nullptr;
    qvxControl* m_pReverb = nullptr;
    qvxControl* m_pResonance = nullptr;
    qvxControl* m_pPresence = nullptr;
    qvxPushButton* m_pChannel = nullptr;   // pressed: bool 4 false, the lead channel
    qvxPushButton* m_pBright = nullptr;
    qvxPushButton* m_pVolumeBoost = nullptr;
    qvxPushButton* m_pGainBoost = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};
