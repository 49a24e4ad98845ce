// amp_07's face: seven knobs and five voicing buttons acting as one choice
// the module keeps. Each press redraws the panel from the module, so the
// knobs show the new voicing's values; presence has no say in the modern
// voicing (2) and is greyed there. Switching the module on or off is the
// reflect alone: only the twelve controls follow, the header keeps its state.
#pragma once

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

    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pEqBass, 244); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pEqMid, 245); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pEqTreble, 246); }
    void OnKnobGain(wxScrollEvent&) { sendKnob(m_pGain1, 106); }
    void OnKnobPresence(wxScrollEvent&) { sendKnob(m_pPresence, 247); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, 248); }
    void OnKnobDrive(wxScrollEvent&) { sendKnob(m_pDrive, 23); }
    void OnButtonOrNorm(wxCommandEvent&) { sendVoicing(m_pOrNorm, 180); }
    void OnButtonOrCln(wxCommandEvent&) { sendVoicing(m_pOrCln, 181); }
    void OnButtonOrMod(wxCommandEvent&) { sendVoicing(m_pOrMod, 182); }
    void OnButtonRedNorm(wxCommandEvent&) { sendVoicing(m_pRedNorm, 183); }
    void OnButtonRedVint(wxCommandEvent&) { sendVoicing(m_pRedVint, 198); }

    qvxControl* m_pEqBass = nullptr;         // "IDS_EQ_BASS", 244; null when the skin lacks it
    qvxControl* m_pEqMid = nullptr;          // "IDS_EQ_MID", 245
    qvxControl* m_pEqTreble = nullptr;       // "IDS_EQ_TREBLE", 246
    qvxControl* m_pPresence = nullptr;       // "IDS_PRESENCE", 247
    qvxControl* m_pGain1 = nullptr;          // "IDS_GAIN1", 106
    qvxControl* m_pOutputAdjust = nullptr;   // "IDS_OUTPUT_ADJUST", 248
    qvxControl* m_pDrive = nullptr;          // "IDS_DRIVE", 23
    qvxPushButton* m_pOrNorm = nullptr;      // "IDS_OR_NORM", voicing 0, bool 180
    qvxPushButton* m_pOrCln = nullptr;       // "IDS_OR_CLN", voicing 1, bool 181
    qvxPushButton* m_pOrMod = nullptr;       // "IDS_OR_MOD", voicing 2 (modern), bool 182
    qvxPushButton* m_pRedNorm = nullptr;     // "IDS_RED_NORM", voicing 3, bool 183
    qvxPushButton* m_pRedVint = nullptr;     // "IDS_RED_VINT", voicing 4, bool 198

private:
    // The pressed state as it is (the module ignores a release), then the
    // whole panel from the module.
    void sendVoicing(qvxPushButton* b, int32_t id);

    wxDECLARE_EVENT_TABLE();
};
