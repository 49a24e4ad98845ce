// The panel of amp_tolvikHexanplus: one set of gain and post knobs, the
// channel (kRhythmChannel, true the rhythm channel) shown by one lamp and a
// word, and the rhythm channel's bright and crunch buttons with their
// captions, greyed while the lead channel is chosen. Every button reflects
// at once.
#pragma once

#include "CorvaneTrion/params/ids/amp_tolvikHexanplusIds.h"
#include "CorvaneTrionGui/panels/frame/qvxTolvikFamilyFrame.h"

class qvxStaticBitmap;
class qvxStaticText;

class amp_tolvikHexanplus_gui : public qvxTolvikFamilyFrame {
public:
    using qvxTolvikFamilyFrame::qvxTolvikFamilyFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "amp_tolvikHexanplus_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobPre(wxScrollEvent&) { sendKnob(m_pPre, amp_tolvikHexanplusIds::kPre); }
    void OnKnobPost(wxScrollEvent&) { sendKnob(m_pPost, amp_tolvikHexanplusIds::kPost); }
    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pBass, amp_tolvikHexanplusIds::kAmpBass); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pMid, amp_tolvikHexanplusIds::kAmpMid); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pTreble, amp_tolvikHexanplusIds::kAmpTreble); }
    void OnKnobOutputAdjust(wxScrollEvent&) { sendKnob(m_pOutputAdjust, amp_tolvikHexanplusIds::kOutputAdjust); }
    void OnButtonLeadChannel(wxCommandEvent&);
    void OnButtonBright(wxCommandEvent&);
    void OnButtonCrunch(wxCommandEvent&);

    qvxControl* m_pOutputAdjust = nullptr;
    qvxControl* m_pPre = nullptr;
    qvxControl* m_pPost = nullptr;
    qvxControl* m_pBass = nullptr;
    qvxControl* m_pMid = nullptr;
    qvxControl* m_pTreble = nullptr;
    qvxPushButton* m_pLeadChannel = nullptr;  // pressed: kRhythmChannel false
    qvxPushButton* m_pBright = nullptr;
    qvxPushButton* m_pCrunch = nullptr;
    qvxStaticBitmap* m_pLedChannel = nullptr;
    qvxStaticText* m_pSayChannel = nullptr;

private:
    wxDECLARE_EVENT_TABLE();
};
