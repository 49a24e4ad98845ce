// amp_06's face: two gains, the tone stack with presence, the power amp's
// drive, the output level and the tremolo's depth and speed. Knobs only.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;

class amp_06_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "amp_06_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    // A fixed place of its own rather than the base row moved down.
    void getButtonPosition(wxPoint& position) override { position = wxPoint(650, 60); }
    void OnReflectPresetOnGUI() override;

    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pEqBass, 244); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pEqMid, 245); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pEqTreble, 246); }
    void OnKnobGain1(wxScrollEvent&) { sendKnob(m_pGain1, 106); }
    void OnKnobGain2(wxScrollEvent&) { sendKnob(m_pGain2, 107); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, 248); }
    void OnKnobDrive(wxScrollEvent&) { sendKnob(m_pDrive, 23); }
    void OnKnobTremoloDepth(wxScrollEvent&) { sendKnob(m_pTremoloDepth, 166); }
    void OnKnobTremoloSpeed(wxScrollEvent&) { sendKnob(m_pTremoloSpeed, 167); }
    void OnKnobPresence(wxScrollEvent&) { sendKnob(m_pPresence, 247); }

    qvxControl* m_pEqBass = nullptr;         // "IDS_EQ_BASS", 244; null when the skin lacks it
    qvxControl* m_pEqMid = nullptr;          // "IDS_EQ_MID", 245
    qvxControl* m_pEqTreble = nullptr;       // "IDS_EQ_TREBLE", 246
    qvxControl* m_pGain1 = nullptr;          // "IDS_GAIN1", 106
    qvxControl* m_pGain2 = nullptr;          // "IDS_GAIN2", 107
    qvxControl* m_pOutputAdjust = nullptr;   // "IDS_OUTPUT_ADJUST", 248
    qvxControl* m_pTremoloDepth = nullptr;   // "IDS_TREMOLO_DEPTH", 166
    qvxControl* m_pTremoloSpeed = nullptr;   // "IDS_TREMOLO_SPEED", 167
    qvxControl* m_pDrive = nullptr;          // "IDS_DRIVE", 23
    qvxControl* m_pPresence = nullptr;       // "IDS_PRESENCE", 247

private:
    wxDECLARE_EVENT_TABLE();
};
