// amp_01's face: three gain stages with a blend knob each, the tone stack,
// the power amp's drive and the output level. Knobs only; the frame's
// enabling and header place serve it unchanged.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;

class amp_01_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "amp_01_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pEqBass, 244); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pEqMid, 245); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pEqTreble, 246); }
    void OnKnobGain1(wxScrollEvent&) { sendKnob(m_pGain1, 106); }
    void OnKnobGain2(wxScrollEvent&) { sendKnob(m_pGain2, 107); }
    void OnKnobGain3(wxScrollEvent&) { sendKnob(m_pGain3, 108); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, 248); }
    void OnKnobDrive(wxScrollEvent&) { sendKnob(m_pDrive, 23); }
    void OnKnobBlend1(wxScrollEvent&) { sendKnob(m_pBlend1, 122); }
    void OnKnobBlend2(wxScrollEvent&) { sendKnob(m_pBlend2, 123); }
    void OnKnobBlend3(wxScrollEvent&) { sendKnob(m_pBlend3, 124); }

    qvxControl* m_pEqBass = nullptr;         // "IDS_EQ_BASS", 244; null when the skin lacks it
    qvxControl* m_pEqMid = nullptr;          // "IDS_EQ_MID", 245
    qvxControl* m_pEqTreble = nullptr;       // "IDS_EQ_TREBLE", 246
    qvxControl* m_pGain1 = nullptr;          // "IDS_GAIN1", 106
    qvxControl* m_pGain2 = nullptr;          // "IDS_GAIN2", 107
    qvxControl* m_pGain3 = nullptr;          // "IDS_GAIN3", 108
    qvxControl* m_pOutputAdjust = nullptr;   // "IDS_OUTPUT_ADJUST", 248
    qvxControl* m_pDrive = nullptr;          // "IDS_DRIVE", 23
    qvxControl* m_pBlend1 = nullptr;         // "IDS_BLEND1", 122
    qvxControl* m_pBlend2 = nullptr;         // "IDS_BLEND2", 123
    qvxControl* m_pBlend3 = nullptr;         // "IDS_BLEND3", 124

private:
    wxDECLARE_EVENT_TABLE();
};
