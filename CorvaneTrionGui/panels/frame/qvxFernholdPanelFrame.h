// The Fernhold panels' frame, the preamp's and the amplifier's: two gains,
// the tone stack, reverb, output level, the channel button on kCleanChannel
// (pressed for the lead channel) and three switches. Bright belongs to the
// clean channel, the second gain and both boosts to the lead one; each is
// greyed while the other channel is chosen. None of the buttons tells the
// host; the channel button reads the panel back so the greying follows.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxTolvikFamilyFrame.h"

class qvxControl;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;

class qvxFernholdPanelFrame : public qvxTolvikFamilyFrame {
public:
    using qvxTolvikFamilyFrame::qvxTolvikFamilyFrame;

    void OnEnableDisable() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobFirstGain(wxScrollEvent&);
    void OnKnobSecondGain(wxScrollEvent&);
    void OnKnobReverb(wxScrollEvent&);
    void OnKnobBass(wxScrollEvent&);
    void OnKnobMid(wxScrollEvent&);
    void OnKnobTreble(wxScrollEvent&);
    void OnKnobOutputAdjust(wxScrollEvent&);
    void OnButtonChannel(wxCommandEvent&);
    void OnButtonBright(wxCommandEvent&);
    void OnButtonVolumeBoost(wxCommandEvent&);
    void OnButtonGainBoost(wxCommandEvent&);

    qvxControl* m_pOutputAdjust = nullptr;
    qvxControl* m_pFirstGain = nullptr;
    qvxControl* m_pSecondGain = nullptr;
    qvxControl* m_pBass = nullptr;
    qvxControl* m_pMid = nullptr;
    qvxControl* m_pTreble = nullptr;
    qvxControl* m_pReverb = nullptr;
    qvxPushButton* m_pChannel = nullptr;  // pressed: kCleanChannel false, the lead channel
    qvxPushButton* m_pBright = nullptr;
    qvxPushButton* m_pVolumeBoost = nullptr;
    qvxPushButton* m_pGainBoost = nullptr;

protected:
    // Loads the XRC panel resourceId and looks up the controls, the
    // amplifier's resonance and presence among them when powerKnobs.
    bool createFace(const char* resourceId, bool powerKnobs);

private:
    wxDECLARE_EVENT_TABLE();
};
