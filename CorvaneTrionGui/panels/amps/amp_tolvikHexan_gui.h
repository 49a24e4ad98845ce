// The panel of amp_tolvikHexan: two channels chosen by kRhythmChannel
// (true the rhythm channel), a lamp for each, gain and post knobs per
// channel, the tone stack, and the rhythm channel's bright and crunch
// buttons, which are greyed while the lead channel is chosen. Every button
// reflects at once, so the lamps and the greying follow.
#pragma once

#include "CorvaneTrion/params/ids/amp_tolvikHexanIds.h"
#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxStaticBitmap;

class amp_tolvikHexan_gui : public qvxTolvikPanelFrame {
public:
    using qvxTolvikPanelFrame::qvxTolvikPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "amp_tolvikHexan_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobLeadGain(wxScrollEvent&) { sendKnob(m_pLeadGain, amp_tolvikHexanIds::kLeadGain); }
    void OnKnobLeadPost(wxScrollEvent&) { sendKnob(m_pLeadPost, amp_tolvikHexanIds::kLeadPost); }
    void OnKnobRythmGain(wxScrollEvent&) { sendKnob(m_pRythmGain, amp_tolvikHexanIds::kRhythmGain); }
    void OnKnobRythmPost(wxScrollEvent&) { sendKnob(m_pRythmPost, amp_tolvikHexanIds::kRhythmPost); }
    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pBass, amp_tolvikHexanIds::kAmpBass); }
    void OnKnobMid(wxScrollEvent&);
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pTreble, amp_tolvikHexanIds::kAmpTreble); }
    void OnKnobResonance(wxScrollEvent&) { sendKnob(m_pResonance, amp_tolvikHexanIds::kAmpResonance); }
    void OnKnobPresence(wxScrollEvent&) { sendKnob(m_pPresence, amp_tolvikHexanIds::kAmpPresence); }
    void OnKnobOutputAdjust(wxScrollEvent&) { sendKnob(m_pOutputAdjust, amp_tolvikHexanIds::kOutputAdjust); }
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
    qvxPushButton* m_pHighInput = nullptr;     // pressed: kLowInput false
    qvxPushButton* m_pLeadChannel = nullptr;   // pressed: kRhythmChannel false
    qvxPushButton* m_pBright = nullptr;
    qvxPushButton* m_pCrunch = nullptr;
    qvxStaticBitmap* m_pLedRythm = nullptr;
    qvxStaticBitmap* m_pLedLead = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};
