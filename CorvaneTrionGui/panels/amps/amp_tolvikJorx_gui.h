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

    void OnKnobFirstGain(wxScrollEvent&) { sendKnob(m_pFirstGain, 106); }
    void OnKnobSecondGain(wxScrollEvent&) { sendKnob(m_pSecondGain, 107); }
    void OnKnobMaster(wxScrollEvent&) { sendKnob(m_pMaster, 23); }
    void OnKnobNoiseGate(wxScrollEvent&) { sendKnob(m_pNoiseGate, 205); }
    void OnKnobBass(wxScrollEvent&) { sendKnob(m_pBass, 244); }
    void OnKnobMid(wxScrollEvent&) { sendKnob(m_pMid, 245); }
    void OnKnobTreble(wxScrollEvent&) { sendKnob(m_pTreble, 246); }
    void OnKnobResonance(wxScrollEvent&) { sendKnob(m_pResonance, 261); }
    void OnKnobPresence(wxScrollEvent&) { sendKnob(m_pPresence, 247); }
    void OnKnobOutput(wxScrollEvent&) { sendKnob(m_pOutputAdjust, 248); }
    void OnButtonHighInput(wxCommandEvent&) { sendButton(m_pHighInput, 4, true, true); }
    void OnButtonLeadChannel(wxCommandEvent&) { sendButton(m_pLeadChannel, 180, true, true); }
    void OnButtonBright(wxCommandEvent&) { sendButton(m_pBright, 181, false, false); }
    void OnButtonCrunch(wxCommandEvent&) { sendButton(m_pCrunch, 182, false, false); }
    void OnButtonSelectUltra(wxCommandEvent&) { selectChannel(180); }
    void OnButtonSelectCrunch(wxCommandEvent&) { selectChannel(181); }
    void OnButtonSelectClean(wxCommandEvent&) { selectChannel(182); }
    void OnKnobChannel(wxScrollEvent&);
    void OnSwitchFat(wxScrollEvent&);

    qvxControl* m_pOutputAdjust = nullptr;   // "IDS_OUTPUT_ADJUST", 248; null when the skin lacks it
    qvxControl* m_pFirstGain = nullptr;      // "IDS_FIRST_GAIN", 106
    qvxControl* m_pSecondGain = nullptr;     // "IDS_SECOND_GAIN", 107; not on the clean channel
    qvxControl* m_pMaster = nullptr;         // "IDS_MASTER", 23
    qvxControl* m_pNoiseGate = nullptr;      // "IDS_NOISE_GATE", 205; not on the clean channel
    qvxControl* m_pBass = nullptr;           // "IDS_BASS", 244
    qvxControl* m_pMid = nullptr;            // "IDS_MID", 245
    qvxControl* m_pTreble = nullptr;         // "IDS_TREBLE", 246
    qvxControl* m_pResonance = nullptr;      // "IDS_RESONANCE", 261
    qvxControl* m_pPresence = nullptr;       // "IDS_PRESENCE", 247
    qvxControl* m_pChannel = nullptr;        // "IDS_CHANNEL": 0 clean (182), 1 crunch (181), 2 ultra (180)
    qvxControl* m_pFatSwitch = nullptr;      // "IDS_FAT_SWITCH", bool 183, on at position 0
    qvxPushButton* m_pHighInput = nullptr;   // "IDS_HIGH_INPUT", bool 4 inverted; optional
    qvxPushButton* m_pLeadChannel = nullptr; // "IDS_LEAD_CHANNEL", bool 180 inverted; optional
    qvxPushButton* m_pBright = nullptr;      // "IDS_BRIGHT", bool 181; optional
    qvxPushButton* m_pCrunch = nullptr;      // "IDS_CRUNCH", bool 182; optional
    wxWindow* m_pLedRythm = nullptr;         // "IDS_LED_RYTHM", enabled with the module only
    wxWindow* m_pLedLead = nullptr;          // "IDS_LED_LEAD", the same

private:
    void sendButton(qvxPushButton* b, int32_t id, bool inverted, bool notify);
    void selectChannel(int32_t id);

    wxDECLARE_EVENT_TABLE();
};
