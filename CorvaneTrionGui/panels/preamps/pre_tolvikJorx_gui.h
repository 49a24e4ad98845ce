// The panel of the Tolvik Jorx preamp: Clean, Crunch and Ultra channels on
// three bools (kSelectClean, kSelectCrunch, kSelectUltra) of which the module
// keeps at most one on, chosen with a three-position switch or the three
// select areas; a fat switch (kFatSwitch, on at position 0) that the module
// keeps per channel; eight knobs. Clean has no second gain, noise gate or
// fat switch, so they are greyed while it is on.
//
// The shipped skin has no high-input, lead-channel, bright or crunch button:
// the module ignores "Clean" (kHighInput), and releasing the other three
// would leave no channel on. A skin that has them gets them bound and
// working as before.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;

class pre_tolvikJorx_gui : public qvxTolvikPanelFrame {
public:
    using qvxTolvikPanelFrame::qvxTolvikPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "pre_tolvikJorx_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobFirstGain(wxScrollEvent& event);
    void OnKnobSecondGain(wxScrollEvent& event);
    void OnKnobMaster(wxScrollEvent& event);
    void OnKnobNoiseGate(wxScrollEvent& event);
    void OnKnobBass(wxScrollEvent& event);
    void OnKnobMid(wxScrollEvent& event);
    void OnKnobTreble(wxScrollEvent& event);
    void OnButtonHighInput(wxCommandEvent& event);
    void OnButtonLeadChannel(wxCommandEvent& event);
    void OnButtonBright(wxCommandEvent& event);
    void OnButtonCrunch(wxCommandEvent& event);
    void OnButtonSelectUltra(wxCommandEvent& event);
    void OnButtonSelectCrunch(wxCommandEvent& event);
    void OnButtonSelectClean(wxCommandEvent& event);
    void OnKnobChannel(wxScrollEvent& event);
    void OnKnobFatSwitch(wxScrollEvent& event);
    void OnKnobOutputAdjust(wxScrollEvent& event);

private:
    void selectChannel(int32_t id);

    qvxControl* m_pOutputAdjust = nullptr;
    qvxControl* m_pFirstGain = nullptr;
    qvxControl* m_pSecondGain = nullptr;
    qvxControl* m_pMaster = nullptr;
    qvxControl* m_pNoiseGate = nullptr;
    qvxControl* m_pBass = nullptr;
    qvxControl* m_pMid = nullptr;
    qvxControl* m_pTreble = nullptr;
    qvxControl* m_pChannel = nullptr;          // 0 Clean, 1 Crunch, 2 Ultra
    qvxControl* m_pFatSwitch = nullptr;        // 0 on, 1 off
    qvxPushButton* m_pHighInput = nullptr;     // only in skins that show it
    qvxPushButton* m_pLeadChannel = nullptr;   // only in skins that show it
    qvxPushButton* m_pBright = nullptr;        // only in skins that show it
    qvxPushButton* m_pCrunch = nullptr;        // only in skins that show it
    qvxControl* m_pLedRythm = nullptr;
    qvxControl* m_pLedLead = nullptr;

    wxDECLARE_EVENT_TABLE();
};
