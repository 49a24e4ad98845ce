// amp_10's face: two gains, bass, mid, treble, presence, master and output.
// Its tone and presence knobs send the stock ids (kBass .. kPresence), which
// the module keeps in the same words as the amplifier ids (kAmpBass ..).
#pragma once

#include "CorvaneTrion/params/ids/amp_10Ids.h"
#include "CorvaneTrion/params/ids/qvxcGenericAmpIds.h"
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

    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pBass, qvxcGenericAmpIds::kBass); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pMid, qvxcGenericAmpIds::kMid); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pTreble, qvxcGenericAmpIds::kTreble); }
    void OnKnobGain1(wxScrollEvent&) { sendKnob(m_pGain1, amp_10Ids::kGain1); }
    void OnKnobGain2(wxScrollEvent&) { sendKnob(m_pGain2, amp_10Ids::kGain2); }
    void OnKnobPresence(wxScrollEvent&) { sendKnob(m_pPresence, qvxcGenericAmpIds::kPresence); }
    void OnKnobMaster(wxScrollEvent&) { sendKnob(m_pMaster, amp_10Ids::kDrive); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, qvxcGenericAmpIds::kOutputAdjust); }

    qvxControl* m_pBass = nullptr;          // "IDS_BASS"; null when the skin lacks it
    qvxControl* m_pMid = nullptr;           // "IDS_MID"
    qvxControl* m_pTreble = nullptr;        // "IDS_TREBLE"
    qvxControl* m_pGain1 = nullptr;         // "IDS_GAIN1"
    qvxControl* m_pGain2 = nullptr;         // "IDS_GAIN2"
    qvxControl* m_pPresence = nullptr;      // "IDS_PRESENCE"
    qvxControl* m_pMaster = nullptr;        // "IDS_MASTER", the power amp's drive
    qvxControl* m_pOutputAdjust = nullptr;  // "IDS_OUTPUT_ADJUST"

private:
    wxDECLARE_EVENT_TABLE();
};
