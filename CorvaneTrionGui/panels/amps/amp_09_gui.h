// amp_09's face: three gains, bass, treble, a tone cut on the presence
// parameter, the tremolo's speed and depth and the output level. Knobs only.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;

class amp_09_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "amp_09_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void getButtonPosition(wxPoint& position) override;
    void OnReflectPresetOnGUI() override;

    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pBass, 244); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pTreble, 246); }
    // The cut works the module's presence section, hence 247.
    void OnKnobTonecut(wxScrollEvent&) { sendKnob(m_pTonecut, 247); }
    void OnKnobTremoloSpeed(wxScrollEvent&) { sendKnob(m_pTremoloSpeed, 167); }
    void OnKnobTremoloDepth(wxScrollEvent&) { sendKnob(m_pTremoloDepth, 166); }
    void OnKnobGain1(wxScrollEvent&) { sendKnob(m_pGain1, 106); }
    void OnKnobGain2(wxScrollEvent&) { sendKnob(m_pGain2, 107); }
    void OnKnobGain3(wxScrollEvent&) { sendKnob(m_pGain3, 108); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, 248); }

    qvxControl* m_pBass = nullptr;           // "IDS_BASS", 244; null when the skin lacks it
    qvxControl* m_pTreble = nullptr;         // "IDS_TREBLE", 246
    qvxControl* m_pTonecut = nullptr;        // "IDS_TONECUT", 247
    qvxControl* m_pTremoloSpeed = nullptr;   // "IDS_TREMOLO_SPEED", 167
    qvxControl* m_pTremoloDepth = nullptr;   // "IDS_TREMOLO_DEPTH", 166
    qvxControl* m_pGain1 = nullptr;          // "IDS_GAIN1", 106
    qvxControl* m_pGain2 = nullptr;          // "IDS_GAIN2", 107
    qvxControl* m_pGain3 = nullptr;          // "IDS_GAIN3", 108
    qvxControl* m_pOutputAdjust = nullptr;   // "IDS_OUTPUT_ADJUST", 248

private:
    wxDECLARE_EVENT_TABLE();
};
