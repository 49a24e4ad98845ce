// amp_05's face: one gain, the tone stack, the power amp's drive and the
// output level. Knobs only; the frame's enabling and header place serve it.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;

class amp_05_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "amp_05_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pEqBass, 244); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pEqMid, 245); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pEqTreble, 246); }
    void OnKnobGain(wxScrollEvent&) { sendKnob(m_pGain1, 106); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, 248); }
    void OnKnobDrive(wxScrollEvent&) { sendKnob(m_pDrive, 23); }

    qvxControl* m_pEqBass = nullptr;         // "IDS_EQ_BASS", 244; null when the skin lacks it
    qvxControl* m_pEqMid = nullptr;          // "IDS_EQ_MID", 245
    qvxControl* m_pEqTreble = nullptr;       // "IDS_EQ_TREBLE", 246
    qvxControl* m_pGain1 = nullptr;          // "IDS_GAIN1", 106
    qvxControl* m_pOutputAdjust = nullptr;   // "IDS_OUTPUT_ADJUST", 248
    qvxControl* m_pDrive = nullptr;          // "IDS_DRIVE", 23

private:
    wxDECLARE_EVENT_TABLE();
};
