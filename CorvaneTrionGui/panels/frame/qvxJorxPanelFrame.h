// The Jorx panels' frame, the preamp's and the amplifier's: Clean, Crunch
// and Ultra channels on three bools (qvxTolvikChannelIds) of which the
// module keeps at most one on, chosen with a three-position switch or the
// three select areas and shown back on the switch; a fat switch, on at
// position 0, that sends only a change and does not tell the host; eight
// knobs. Clean has no second gain, noise gate or fat switch, so they are
// greyed while it is on.
//
// The shipped skins have no high-input, lead-channel, bright or crunch
// button: nothing answers "Clean", and the other three reach the channel
// bools. A skin that has them gets them bound. The two lamps are only
// enabled and disabled; each panel looks them up as the kind it accepts.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxTolvikFamilyFrame.h"

#include <cstdint>

class qvxControl;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;

class qvxJorxPanelFrame : public qvxTolvikFamilyFrame {
public:
    using qvxTolvikFamilyFrame::qvxTolvikFamilyFrame;

    void OnEnableDisable() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobFirstGain(wxScrollEvent&);
    void OnKnobSecondGain(wxScrollEvent&);
    void OnKnobMaster(wxScrollEvent&);
    void OnKnobNoiseGate(wxScrollEvent&);
    void OnKnobBass(wxScrollEvent&);
    void OnKnobMid(wxScrollEvent&);
    void OnKnobTreble(wxScrollEvent&);
    void OnKnobOutputAdjust(wxScrollEvent&);
    void OnButtonHighInput(wxCommandEvent&);
    void OnButtonLeadChannel(wxCommandEvent&);
    void OnButtonBright(wxCommandEvent&);
    void OnButtonCrunch(wxCommandEvent&);
    void OnButtonSelectUltra(wxCommandEvent&);
    void OnButtonSelectCrunch(wxCommandEvent&);
    void OnButtonSelectClean(wxCommandEvent&);
    void OnKnobChannel(wxScrollEvent&);

    qvxControl* m_pOutputAdjust = nullptr;    // "IDS_OUTPUT_ADJUST"
    qvxControl* m_pFirstGain = nullptr;       // "IDS_FIRST_GAIN"
    qvxControl* m_pSecondGain = nullptr;      // "IDS_SECOND_GAIN"; not on the clean channel
    qvxControl* m_pMaster = nullptr;          // "IDS_MASTER"
    qvxControl* m_pNoiseGate = nullptr;       // "IDS_NOISE_GATE"; not on the clean channel
    qvxControl* m_pBass = nullptr;            // "IDS_BASS"
    qvxControl* m_pMid = nullptr;             // "IDS_MID"
    qvxControl* m_pTreble = nullptr;          // "IDS_TREBLE"
    qvxControl* m_pChannel = nullptr;         // "IDS_CHANNEL": 0 clean, 1 crunch, 2 ultra
    qvxControl* m_pFatSwitch = nullptr;       // "IDS_FAT_SWITCH", on at position 0
    qvxPushButton* m_pHighInput = nullptr;    // "IDS_HIGH_INPUT", inverted; optional
    qvxPushButton* m_pLeadChannel = nullptr;  // "IDS_LEAD_CHANNEL", inverted; optional
    qvxPushButton* m_pBright = nullptr;       // "IDS_BRIGHT"; optional
    qvxPushButton* m_pCrunch = nullptr;       // "IDS_CRUNCH"; optional
    wxWindow* m_pLedRythm = nullptr;          // "IDS_LED_RYTHM", enabled with the module only
    wxWindow* m_pLedLead = nullptr;           // "IDS_LED_LEAD", the same

protected:
    // Loads the XRC panel resourceId and looks up every control but the
    // lamps, the amplifier's resonance and presence among them when
    // powerKnobs.
    bool createFace(const char* resourceId, bool powerKnobs);
    // The fat switch's handler: position 0 is on; only a change is sent,
    // without host notice, and then the panel is read back.
    void switchFat();

private:
    void sendButton(qvxPushButton* b, int32_t id, bool inverted, bool notify);

    wxDECLARE_EVENT_TABLE();
};
