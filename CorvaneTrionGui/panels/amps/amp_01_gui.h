// amp_01's face: three gain stages with a blend knob each, the tone stack,
// the power amp's drive and the output level. Knobs only; the frame's
// enabling and header place serve it unchanged.
#pragma once

#include "CorvaneTrion/params/ids/amp_01Ids.h"
#include "CorvaneTrion/params/ids/qvxcGenericAmpIds.h"
#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;

class amp_01_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "amp_01_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pEqBass, qvxcGenericAmpIds::kAmpBass); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pEqMid, qvxcGenericAmpIds::kAmpMid); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pEqTreble, qvxcGenericAmpIds::kAmpTreble); }
    void OnKnobGain1(wxScrollEvent&) { sendKnob(m_pGain1, amp_01Ids::kGain1); }
    void OnKnobGain2(wxScrollEvent&) { sendKnob(m_pGain2, amp_01Ids::kGain2); }
    void OnKnobGain3(wxScrollEvent&) { sendKnob(m_pGain3, amp_01Ids::kGain3); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, qvxcGenericAmpIds::kOutputAdjust); }
    void OnKnobDrive(wxScrollEvent&) { sendKnob(m_pDrive, amp_01Ids::kDrive); }
    void OnKnobBlend1(wxScrollEvent&) { sendKnob(m_pBlend1, amp_01Ids::kBlend1); }
    void OnKnobBlend2(wxScrollEvent&) { sendKnob(m_pBlend2, amp_01Ids::kBlend2); }
    void OnKnobBlend3(wxScrollEvent&) { sendKnob(m_pBlend3, amp_01Ids::kBlend3); }

    qvxControl* m_pEqBass = nullptr;        // "IDS_EQ_BASS"; null when the skin lacks it
    qvxControl* m_pEqMid = nullptr;         // "IDS_EQ_MID"
    qvxControl* m_pEqTreble = nullptr;      // "IDS_EQ_TREBLE"
    qvxControl* m_pGain1 = nullptr;         // "IDS_GAIN1"
    qvxControl* m_pGain2 = nullptr;         // "IDS_GAIN2"
    qvxControl* m_pGain3 = nullptr;         // "IDS_GAIN3"
    qvxControl* m_pOutputAdjust = nullptr;  // "IDS_OUTPUT_ADJUST"
    qvxControl* m_pDrive = nullptr;         // "IDS_DRIVE"
    qvxControl* m_pBlend1 = nullptr;        // "IDS_BLEND1"
    qvxControl* m_pBlend2 = nullptr;        // "IDS_BLEND2"
    qvxControl* m_pBlend3 = nullptr;        // "IDS_BLEND3"

private:
    wxDECLARE_EVENT_TABLE();
};
