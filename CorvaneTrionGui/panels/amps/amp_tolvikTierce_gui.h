// The Tierce head's face: the Jorx's three-way channel choice (knob and
// select buttons) over two gain knobs whose labels follow the channel. The
// clean channel has one level knob, the first, labelled "VOLUME", and the
// second stands blank and greyed; crunch and ultra read "GAIN" and "VOLUME".
#pragma once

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
    void OnKnobMaster(wxScrollEvent&) { sendKnob(m_pMaster, 23); }
    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pBass, 244); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pMid, 245); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pTreble, 246); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, 248); }
    void OnButtonSelectUltra(wxCommandEvent&) { selectChannel(180); }
    void OnButtonSelectCrunch(wxCommandEvent&) { selectChannel(181); }
    void OnButtonSelectClean(wxCommandEvent&) { selectChannel(182); }
    void OnKnobChannel(wxScrollEvent&);

    qvxControl* m_pOutputAdjust = nullptr;          // "IDS_OUTPUT_ADJUST", 248; null when the skin lacks it
    qvxFilmStripControl* m_pFirstGain = nullptr;    // "IDS_FIRST_GAIN", 106; relabelled by channel
    qvxFilmStripControl* m_pSecondGain = nullptr;   // "IDS_SECOND_GAIN", 107; blank on the clean channel
    qvxControl* m_pMaster = nullptr;                // "IDS_MASTER", 23
    qvxControl* m_pBass = nullptr;                  // "IDS_BASS", 244
    qvxControl* m_pMid = nullptr;                   // "IDS_MID", 245
    qvxControl* m_pTreble = nullptr;                // "IDS_TREBLE", 246
    qvxControl* m_pChannel = nullptr;               // "IDS_CHANNEL": 0 clean (182), 1 crunch (181), 2 ultra (180)

private:
    void selectChannel(int32_t id);

    wxDECLARE_EVENT_TABLE();
};
