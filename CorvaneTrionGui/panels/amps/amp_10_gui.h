// amp_10's face: two gains, bass, mid, treble, presence, master and output.
// Its tone and presence knobs send the plain tone ids (1, 2, 3, 199), which
// the module keeps in the same words as the amplifier ids 244..247.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;

class amp_10_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "amp_10_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void getButtonPosition(wxPoint& position) override;
    void OnReflectPresetOnGUI() override;

    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pBass, 1); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pMid, 2); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pTreble, 3); }
    void OnKnobGain1(wxScrollEvent&) { sendKnob(m_pGain1, 106); }
    void OnKnobGain2(wxScrollEvent&) { sendKnob(m_pGain2, 107); }
    void OnKnobPresence(wxScrollEvent&) { sendKnob(m_pPresence, 199); }
    void OnKnobMaster(wxScrollEvent&) { sendKnob(m_pMaster, 23); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, 248); }

    qvxControl* m_pBass = nullptr;           // "IDS_BASS", 1; null when the skin lacks it
    qvxControl* m_pMid = nullptr;            // "IDS_MID", 2
    qvxControl* m_pTreble = nullptr;         // "IDS_TREBLE", 3
    qvxControl* m_pGain1 = nullptr;          // "IDS_GAIN1", 106
    qvxControl* m_pGain2 = nullptr;          // "IDS_GAIN2", 107
    qvxControl* m_pPresence = nullptr;       // "IDS_PRESENCE", 199
    qvxControl* m_pMaster = nullptr;         // "IDS_MASTER", 23 (the power amp's drive)
    qvxControl* m_pOutputAdjust = nullptr;   // "IDS_OUTPUT_ADJUST", 248

private:
    wxDECLARE_EVENT_TABLE();
};
