// The panel of the Tolvik Fernhold preamp: two gains, tone stack, reverb,
// output level, the channel button and three switches. Bright belongs to the
// clean channel (kCleanChannel true), the second gain and both boosts to the other one.
// None of the buttons tells the host; the channel button reads the panel back
// so the channel's controls follow at once.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;

class pre_tolvikFernhold_gui : public qvxTolvikPanelFrame {
public:
    using qvxTolvikPanelFrame::qvxTolvikPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "pre_tolvikFernhold_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobFirstGain(wxScrollEvent& event);
    void OnKnobSecondGain(wxScrollEvent& event);
    void OnKnobReverb(wxScrollEvent& event);
    void OnKnobBass(wxScrollEvent& event);
    void OnKnobMid(wxScrollEvent& event);
    void OnKnobTreble(wxScrollEvent& event);
    void OnButtonChannel(wxCommandEvent& event);
    void OnButtonBright(wxCommandEvent& event);
    void OnButtonVolumeBoost(wxCommandEvent& event);
    void OnButtonGainBoost(wxCommandEvent& event);
    void OnKnobOutputAdjust(wxScrollEvent& event);

private:
    qvxControl* m_pOutputAdjust = nullptr;
    qvxControl* m_pFirstGain = nullptr;
    qvxControl* m_pSecondGain = nullptr;
    qvxControl* m_pBass = nullptr;
    qvxControl* m_pMid = nullptr;
    qvxControl* m_pTreble = nullptr;
    qvxControl* m_pReverb = nullptr;
    qvxPushButton* m_pChannel = nullptr;   // pressed while the clean channel is off
    qvxPushButton* m_pBright = nullptr;
    qvxPushButton* m_pVolumeBoost = nullptr;
    qvxPushButton* m_pGainBoost = nullptr;

    wxDECLARE_EVENT_TABLE();
};
