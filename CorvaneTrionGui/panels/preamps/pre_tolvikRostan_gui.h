// The panel of the Tolvik Rostan preamp. Seven of its knobs carry the amp's
// 1-to-12 dial while the module takes 0 to 10 (the reverb 0 to 100): their
// handlers map the dial onto the parameter and the reflect maps it back, by
// the Rostan amplifier panel's dial pair. The
// output level is a plain knob; two buttons drive the gain channel (kClean
// inverted) and the boost (kBoost).
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

#include <cstdint>

class qvxControl;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;

class pre_tolvikRostan_gui : public qvxTolvikPanelFrame {
public:
    using qvxTolvikPanelFrame::qvxTolvikPanelFrame;

    wxString getBackgroundName() override { return "pre_tolvikRostan_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobNormal(wxScrollEvent& event);
    void OnButtonGainChannel(wxCommandEvent& event);
    void OnButtonBoost(wxCommandEvent& event);
    void OnKnobPre(wxScrollEvent& event);
    void OnKnobPost(wxScrollEvent& event);
    void OnKnobReverb(wxScrollEvent& event);
    void OnKnobBass(wxScrollEvent& event);
    void OnKnobMid(wxScrollEvent& event);
    void OnKnobTreble(wxScrollEvent& event);
    void OnKnobOutputAdjust(wxScrollEvent& event);

private:
    // The dial's reading as the parameter, times scale (10 for the reverb).
    void sendDial(qvxControl* c, int32_t id, float scale = 1.0f);
    // The parameter, divided by scale, on the dial.
    void showDial(qvxControl* c, int32_t id, float& holder, float scale = 1.0f);

    qvxControl* m_pNormal = nullptr;
    qvxControl* m_pPre = nullptr;
    qvxControl* m_pPost = nullptr;
    qvxControl* m_pReverb = nullptr;
    qvxControl* m_pBass = nullptr;
    qvxControl* m_pMid = nullptr;
    qvxControl* m_pTreble = nullptr;
    qvxControl* m_pOutputAdjust = nullptr;
    qvxPushButton* m_pGainChannel = nullptr;   // pressed while "Clean" is off
    qvxPushButton* m_pBoost = nullptr;

    wxDECLARE_EVENT_TABLE();
};
