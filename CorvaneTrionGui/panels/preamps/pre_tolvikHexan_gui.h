// The panel of the Tolvik Hexan preamp: a lead and a rhythm channel with a
// gain and a post knob each, a shared tone stack, output level, four switches
// and two channel lamps. Bright and crunch belong to the rhythm channel
// (kRhythmChannel true) and can be used only while it is selected, so every switch reads
// the whole panel back at once.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class qvxPushButton;
class qvxStaticBitmap;
class wxCommandEvent;
class wxScrollEvent;

class pre_tolvikHexan_gui : public qvxTolvikPanelFrame {
public:
    using qvxTolvikPanelFrame::qvxTolvikPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "pre_tolvikHexan_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobLeadGain(wxScrollEvent& event);
    void OnKnobLeadPost(wxScrollEvent& event);
    void OnKnobRythmGain(wxScrollEvent& event);
    void OnKnobRythmPost(wxScrollEvent& event);
    void OnKnobBass(wxScrollEvent& event);
    void OnKnobMid(wxScrollEvent& event);
    void OnKnobTreble(wxScrollEvent& event);
    void OnButtonHighInput(wxCommandEvent& event);
    void OnButtonLeadChannel(wxCommandEvent& event);
    void OnButtonBright(wxCommandEvent& event);
    void OnButtonCrunch(wxCommandEvent& event);
    void OnKnobOutputAdjust(wxScrollEvent& event);

private:
    qvxControl* m_pOutputAdjust = nullptr;
    qvxControl* m_pLeadGain = nullptr;
    qvxControl* m_pLeadPost = nullptr;
    qvxControl* m_pRythmGain = nullptr;
    qvxControl* m_pRythmPost = nullptr;
    qvxControl* m_pBass = nullptr;
    qvxControl* m_pMid = nullptr;
    qvxControl* m_pTreble = nullptr;
    qvxPushButton* m_pHighInput = nullptr;
    qvxPushButton* m_pLeadChannel = nullptr;
    qvxPushButton* m_pBright = nullptr;
    qvxPushButton* m_pCrunch = nullptr;
    qvxStaticBitmap* m_pLedRythm = nullptr;   // lit while the rhythm channel is selected
    qvxStaticBitmap* m_pLedLead = nullptr;    // lit while the lead channel is selected

    wxDECLARE_EVENT_TABLE();
};
