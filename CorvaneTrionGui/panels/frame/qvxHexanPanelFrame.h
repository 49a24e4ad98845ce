// The Hexan panels' frame, the preamp's and the amplifier's: a lead and a
// rhythm channel chosen by kRhythmChannel (true the rhythm channel) with a
// lamp for each, gain and post knobs per channel, the tone stack, output
// level, the high-input switch, and the rhythm channel's bright and crunch
// buttons, greyed while the lead channel is chosen. Every button reads the
// whole panel back at once, so the lamps and the greying follow.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxTolvikFamilyFrame.h"

class qvxControl;
class qvxPushButton;
class qvxStaticBitmap;
class wxCommandEvent;
class wxScrollEvent;

class qvxHexanPanelFrame : public qvxTolvikFamilyFrame {
public:
    using qvxTolvikFamilyFrame::qvxTolvikFamilyFrame;

    void OnEnableDisable() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobLeadGain(wxScrollEvent&);
    void OnKnobLeadPost(wxScrollEvent&);
    void OnKnobRythmGain(wxScrollEvent&);
    void OnKnobRythmPost(wxScrollEvent&);
    void OnKnobBass(wxScrollEvent&);
    // Virtual for the amplifier's panel, whose mid knob logs its scope.
    virtual void OnKnobMid(wxScrollEvent&);
    void OnKnobTreble(wxScrollEvent&);
    void OnKnobOutputAdjust(wxScrollEvent&);
    void OnButtonHighInput(wxCommandEvent&);
    void OnButtonLeadChannel(wxCommandEvent&);
    void OnButtonBright(wxCommandEvent&);
    void OnButtonCrunch(wxCommandEvent&);

    qvxControl* m_pOutputAdjust = nullptr;
    qvxControl* m_pLeadGain = nullptr;
    qvxControl* m_pLeadPost = nullptr;
    qvxControl* m_pRythmGain = nullptr;
    qvxControl* m_pRythmPost = nullptr;
    qvxControl* m_pBass = nullptr;
    qvxControl* m_pMid = nullptr;
    qvxControl* m_pTreble = nullptr;
    qvxPushButton* m_pHighInput = nullptr;    // pressed: kLowInput false
    qvxPushButton* m_pLeadChannel = nullptr;  // pressed: kRhythmChannel false
    qvxPushButton* m_pBright = nullptr;
    qvxPushButton* m_pCrunch = nullptr;
    qvxStaticBitmap* m_pLedRythm = nullptr;  // lit while the rhythm channel is chosen
    qvxStaticBitmap* m_pLedLead = nullptr;   // lit while the lead channel is chosen

protected:
    // Loads the XRC panel resourceId and looks up the controls, the
    // amplifier's resonance and presence among them when powerKnobs.
    bool createFace(const char* resourceId, bool powerKnobs);

private:
    wxDECLARE_EVENT_TABLE();
};
