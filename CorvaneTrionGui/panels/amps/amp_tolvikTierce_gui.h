// The Tierce head's face: the Jorx's three-way channel choice (knob and
// select buttons) over two gain knobs whose labels follow the channel. The
// clean channel has one level knob, the first, labelled "VOLUME", and the
// second stands blank and greyed; crunch and ultra read "GAIN" and "VOLUME".
#pragma once

#include "CorvaneTrion/params/ids/amp_tolvikTierceIds.h"
#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class qvxFilmStripControl;

class amp_tolvikTierce_gui : public qvxTolvikPanelFrame {
public:
    using qvxTolvikPanelFrame::qvxTolvikPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "amp_tolvikTierce_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobFirstGain(wxScrollEvent&);
    void OnKnobSecondGain(wxScrollEvent&);
    void OnKnobMaster(wxScrollEvent&) { sendKnob(m_pMaster, amp_tolvikTierceIds::kMaster); }
    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pBass, amp_tolvikTierceIds::kAmpBass); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pMid, amp_tolvikTierceIds::kAmpMid); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pTreble, amp_tolvikTierceIds::kAmpTreble); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, amp_tolvikTierceIds::kOutputAdjust); }
    void OnButtonSelectUltra(wxCommandEvent&) { selectChannel(amp_tolvikTierceIds::kUltra); }
    void OnButtonSelectCrunch(wxCommandEvent&) { selectChannel(amp_tolvikTierceIds::kCrunch); }
    void OnButtonSelectClean(wxCommandEvent&) { selectChannel(amp_tolvikTierceIds::kClean); }
    void OnKnobChannel(wxScrollEvent&) { switchChannel(m_pChannel); }

    qvxControl* m_pOutputAdjust = nullptr;         // "IDS_OUTPUT_ADJUST"; null when the skin lacks it
    qvxFilmStripControl* m_pFirstGain = nullptr;   // "IDS_FIRST_GAIN"; relabelled by channel
    qvxFilmStripControl* m_pSecondGain = nullptr;  // "IDS_SECOND_GAIN"; blank on the clean channel
    qvxControl* m_pMaster = nullptr;               // "IDS_MASTER"
    qvxControl* m_pBass = nullptr;                 // "IDS_BASS"
    qvxControl* m_pMid = nullptr;                  // "IDS_MID"
    qvxControl* m_pTreble = nullptr;               // "IDS_TREBLE"
    qvxControl* m_pChannel = nullptr;              // "IDS_CHANNEL": 0 clean, 1 crunch, 2 ultra

private:
    wxDECLARE_EVENT_TABLE();
};
