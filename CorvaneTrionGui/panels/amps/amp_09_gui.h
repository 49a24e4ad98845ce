// amp_09's face: three gains, bass, treble, a tone cut on the presence
// parameter, the tremolo's speed and depth and the output level. Knobs only.
#pragma once

#include "CorvaneTrion/params/ids/amp_09Ids.h"
#include "CorvaneTrion/params/ids/qvxcGenericAmpIds.h"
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

    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pBass, qvxcGenericAmpIds::kAmpBass); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pTreble, qvxcGenericAmpIds::kAmpTreble); }
    // The cut works the module's presence section, hence the presence id.
    void OnKnobTonecut(wxScrollEvent&) { sendKnob(m_pTonecut, qvxcGenericAmpIds::kAmpPresence); }
    void OnKnobTremoloSpeed(wxScrollEvent&) { sendKnob(m_pTremoloSpeed, amp_09Ids::kTremoloSpeed); }
    void OnKnobTremoloDepth(wxScrollEvent&) { sendKnob(m_pTremoloDepth, amp_09Ids::kTremoloDepth); }
    void OnKnobGain1(wxScrollEvent&) { sendKnob(m_pGain1, amp_09Ids::kGain1); }
    void OnKnobGain2(wxScrollEvent&) { sendKnob(m_pGain2, amp_09Ids::kGain2); }
    void OnKnobGain3(wxScrollEvent&) { sendKnob(m_pGain3, amp_09Ids::kGain3); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, qvxcGenericAmpIds::kOutputAdjust); }

    qvxControl* m_pBass = nullptr;          // "IDS_BASS"; null when the skin lacks it
    qvxControl* m_pTreble = nullptr;        // "IDS_TREBLE"
    qvxControl* m_pTonecut = nullptr;       // "IDS_TONECUT"
    qvxControl* m_pTremoloSpeed = nullptr;  // "IDS_TREMOLO_SPEED"
    qvxControl* m_pTremoloDepth = nullptr;  // "IDS_TREMOLO_DEPTH"
    qvxControl* m_pGain1 = nullptr;         // "IDS_GAIN1"
    qvxControl* m_pGain2 = nullptr;         // "IDS_GAIN2"
    qvxControl* m_pGain3 = nullptr;         // "IDS_GAIN3"
    qvxControl* m_pOutputAdjust = nullptr;  // "IDS_OUTPUT_ADJUST"

private:
    wxDECLARE_EVENT_TABLE();
};
