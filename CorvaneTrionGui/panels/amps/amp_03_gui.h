// amp_03's face: gain, the tone stack with presence, the power amp's drive,
// the output level and a two-position clean switch (position 0 clean).
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;

class amp_03_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "amp_03_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pEqBass, 244); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pEqMid, 245); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pEqTreble, 246); }
    void OnKnobGain(wxScrollEvent&) { sendKnob(m_pGain1, 106); }
    void OnKnobPresence(wxScrollEvent&) { sendKnob(m_pPresence, 247); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, 248); }
    void OnKnobDrive(wxScrollEvent&) { sendKnob(m_pDrive, 23); }
    void OnSwitchClean(wxScrollEvent&) { sendSwitch(m_pCleanSwitch, 4); }

    qvxControl* m_pEqBass = nullptr;         // "IDS_EQ_BASS", 244; null when the skin lacks it
    qvxControl* m_pEqMid = nullptr;          // "IDS_EQ_MID", 245
    qvxControl* m_pEqTreble = nullptr;       // "IDS_EQ_TREBLE", 246
    qvxControl* m_pPresence = nullptr;       // "IDS_PRESENCE", 247
    qvxControl* m_pGain1 = nullptr;          // "IDS_GAIN1", 106
    qvxControl* m_pOutputAdjust = nullptr;   // "IDS_OUTPUT_ADJUST", 248
    qvxControl* m_pDrive = nullptr;          // "IDS_DRIVE", 23
    qvxControl* m_pCleanSwitch = nullptr;    // "IDS_CLEANSWITCH", bool 4, true at position 0

private:
    wxDECLARE_EVENT_TABLE();
};
