// The panel of amp_tolvikHexan: two channels chosen by bool 180 (true the
// rhythm channel), a lamp for each, gain and post knobs per channel, the
// tone stack, and the rhythm channel's bright and crunch buttons, which are
// greyed while the lead channel is chosen. Every button reflects at once,
// so the lamps and the greying follow.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxStaticBitmap;

class amp_tolvikHexan_gui : public qvxTolvikPanelFrame {
public:
    using qvxTolvikPanelFrame::qvxTolvikPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "amp_tolvikHexan_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobLeadGain(wxScrollEvent&) { sendKnob(m_pLeadGain, 106); }
    void OnKnobLeadPost(wxScrollEvent&) { sendKnob(m_pLeadPost, 23); }
    void OnKnobRythmGain(wxScrollEvent&) { sendKnob(m_pRythmGain, 107); }
    void OnKnobRythmPost(wxScrollEvent&) { sendKnob(m_pRythmPost, 250); }
    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pBass, 244); }
    void OnKnobMid(wxScrollEvent&);
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pTreble, 246); }
    void OnKnobResonance(wxScrollEvent&) { sendKnob(m_pResonance, 261); }
    void OnKnobPresence(wxScrollEvent&) { sendKnob(m_pPresence, 247); }
    void OnKnobOutputAdjust(wxScrollEvent&) { sendKnob(m_pOutputAdjust, 248); }
    void OnButtonHighInput(wxCommandEvent&);
    void OnButtonLeadChannel(wxCommandEvent&);
    void OnButtonBright(wxCommandEvent&);
    void OnButtonCrunch(wxCommandEvent&);

    qvxControl* m_pOutputAdjust = nullptr;
    qvxControl* m_pLeadGain = nullptr;
    qvxControl* m_pLeadPost = nullptr;
    qvxControl* m_pRythmGain = nullptr;
    qvxControl* m_pRythmPost = nullptr;
    qvxControl* m_pBass = nullptr;
    qvxControl* m_pMid = nullptr;
    qvxControl* m_pTreble = nullptr;
    qvxControl* m_pResonance = nullptr;
    qvxControl* m_pPresence = nullptr;
    qvxPushButton* m_pHighInput = nullptr;     // pressed: bool 4 false
    qvxPushButton* m_pLeadChannel = nullptr;   // pressed: bool 180 false
    qvxPushButton* m_pBright = nullptr;
    qvxPushButton* m_pCrunch = nullptr;
    qvxStaticBitmap* m_pLedRythm = nullptr;
    qvxStaticBitmap* m_pLedLead = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};
