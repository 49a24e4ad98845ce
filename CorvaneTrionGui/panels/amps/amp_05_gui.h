// amp_05's face: one gain, the tone stack, the power amp's drive and the
// output level. Knobs only; the frame's enabling and header place serve it.
#pragma once

#include "CorvaneTrion/params/ids/amp_05Ids.h"
#include "CorvaneTrion/params/ids/qvxcGenericAmpIds.h"
#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;

class amp_05_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "amp_05_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pEqBass, qvxcGenericAmpIds::kAmpBass); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pEqMid, qvxcGenericAmpIds::kAmpMid); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pEqTreble, qvxcGenericAmpIds::kAmpTreble); }
    void OnKnobGain(wxScrollEvent&) { sendKnob(m_pGain1, amp_05Ids::kGain1); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, qvxcGenericAmpIds::kOutputAdjust); }
    void OnKnobDrive(wxScrollEvent&) { sendKnob(m_pDrive, amp_05Ids::kDrive); }

    qvxControl* m_pEqBass = nullptr;        // "IDS_EQ_BASS"; null when the skin lacks it
    qvxControl* m_pEqMid = nullptr;         // "IDS_EQ_MID"
    qvxControl* m_pEqTreble = nullptr;      // "IDS_EQ_TREBLE"
    qvxControl* m_pGain1 = nullptr;         // "IDS_GAIN1"
    qvxControl* m_pOutputAdjust = nullptr;  // "IDS_OUTPUT_ADJUST"
    qvxControl* m_pDrive = nullptr;         // "IDS_DRIVE"

private:
    wxDECLARE_EVENT_TABLE();
};
