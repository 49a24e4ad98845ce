// The Jorx head's face. Three channels (clean, crunch, ultra), each a bool
// of its own that the panel only ever sets true, leaving the module to
// clear the other two; a three-position channel knob and three select
// buttons choose, and the knob shows the channel back. The clean channel
// has no second gain, noise gate or fat switch, so they grey there. The
// fat switch is on at position 0 and sends only a change, without telling
// the host.
//
// The shipped skin has no high-input, lead, bright or crunch buttons; a skin
// that carries them gets them bound.
#pragma once

#include "CorvaneTrion/params/ids/amp_tolvikHexanIds.h"
#include "CorvaneTrion/params/ids/amp_tolvikJorxIds.h"
#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class qvxPushButton;

class amp_tolvikJorx_gui : public qvxTolvikPanelFrame {
public:
    using qvxTolvikPanelFrame::qvxTolvikPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "amp_tolvikJorx_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobFirstGain(wxScrollEvent&) { sendKnob(m_pFirstGain, amp_tolvikJorxIds::kFirstGain); }
    void OnKnobSecondGain(wxScrollEvent&) { sendKnob(m_pSecondGain, amp_tolvikJorxIds::kSecondGain); }
    void OnKnobMaster(wxScrollEvent&) { sendKnob(m_pMaster, amp_tolvikJorxIds::kMaster); }
    void OnKnobNoiseGate(wxScrollEvent&) { sendKnob(m_pNoiseGate, amp_tolvikJorxIds::kNoiseGate); }
    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pBass, amp_tolvikJorxIds::kAmpBass); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pMid, amp_tolvikJorxIds::kAmpMid); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pTreble, amp_tolvikJorxIds::kAmpTreble); }
    void OnKnobResonance(wxScrollEvent&) { sendKnob(m_pResonance, amp_tolvikJorxIds::kAmpResonance); }
    void OnKnobPresence(wxScrollEvent&) { sendKnob(m_pPresence, amp_tolvikJorxIds::kAmpPresence); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, amp_tolvikJorxIds::kOutputAdjust); }
    // The Hexan panel's four buttons on the Hexan's ids. Here the last three
    // reach the channel bools (kUltra, kCrunch, kClean), and nothing answers
    // the input switch.
    void OnButtonHighInput(wxCommandEvent&) { sendButton(m_pHighInput, amp_tolvikHexanIds::kLowInput, true, true); }
    void OnButtonLeadChannel(wxCommandEvent&)
    {
        sendButton(m_pLeadChannel, amp_tolvikHexanIds::kRhythmChannel, true, true);
    }
    void OnButtonBright(wxCommandEvent&) { sendButton(m_pBright, amp_tolvikHexanIds::kBright, false, false); }
    void OnButtonCrunch(wxCommandEvent&) { sendButton(m_pCrunch, amp_tolvikHexanIds::kCrunch, false, false); }
    void OnButtonSelectUltra(wxCommandEvent&) { selectChannel(amp_tolvikJorxIds::kUltra); }
    void OnButtonSelectCrunch(wxCommandEvent&) { selectChannel(amp_tolvikJorxIds::kCrunch); }
    void OnButtonSelectClean(wxCommandEvent&) { selectChannel(amp_tolvikJorxIds::kClean); }
    void OnKnobChannel(wxScrollEvent&);
    void OnSwitchFat(wxScrollEvent&);

    qvxControl* m_pOutputAdjust = nullptr;   // "IDS_OUTPUT_ADJUST"; null when the skin lacks it
    qvxControl* m_pFirstGain = nullptr;      // "IDS_FIRST_GAIN"
    qvxControl* m_pSecondGain = nullptr;     // "IDS_SECOND_GAIN"; not on the clean channel
    qvxControl* m_pMaster = nullptr;         // "IDS_MASTER"
    qvxControl* m_pNoiseGate = nullptr;      // "IDS_NOISE_GATE"; not on the clean channel
    qvxControl* m_pBass = nullptr;           // "IDS_BASS"
    qvxControl* m_pMid = nullptr;            // "IDS_MID"
    qvxControl* m_pTreble = nullptr;         // "IDS_TREBLE"
    qvxControl* m_pResonance = nullptr;      // "IDS_RESONANCE"
    qvxControl* m_pPresence = nullptr;       // "IDS_PRESENCE"
    qvxControl* m_pChannel = nullptr;        // "IDS_CHANNEL": 0 clean, 1 crunch, 2 ultra
    qvxControl* m_pFatSwitch = nullptr;      // "IDS_FAT_SWITCH", on at position 0
    qvxPushButton* m_pHighInput = nullptr;   // "IDS_HIGH_INPUT", inverted; optional
    qvxPushButton* m_pLeadChannel = nullptr; // "IDS_LEAD_CHANNEL", inverted; optional
    qvxPushButton* m_pBright = nullptr;      // "IDS_BRIGHT"; optional
    qvxPushButton* m_pCrunch = nullptr;      // "IDS_CRUNCH"; optional
    wxWindow* m_pLedRythm = nullptr;         // "IDS_LED_RYTHM", enabled with the module only
    wxWindow* m_pLedLead = nullptr;          // "IDS_LED_LEAD", the same

private:
    void sendButton(qvxPushButton* b, int32_t id, bool inverted, bool notify);
    void selectChannel(int32_t id);

    wxDECLARE_EVENT_TABLE();
};
