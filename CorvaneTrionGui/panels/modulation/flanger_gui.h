// The panel of the flanger: delay, feedback, speed, depth, the two dry/wet
// mixes and the output level.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

// Declares a panel that keeps no parameter values of its own: it holds only pointers to its knobs,
// and the values are read from the module at each refresh. Creation has to come before refreshes
// and scroll events, since it is what fills the pointers.
class qvxControl;
class wxScrollEvent;

class flanger_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "flanger_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    // Every handler is public and takes the scroll event, but reads the knob and not the event.
    void OnKnobDelay(wxScrollEvent& event);
    void OnKnobFeedback(wxScrollEvent& event);
    void OnKnobSpeed(wxScrollEvent& event);
    void OnKnobDepth(wxScrollEvent& event);
    void OnKnobMix(wxScrollEvent& event);
    void OnKnobMix2(wxScrollEvent& event);
    void OnKnobOutput(wxScrollEvent& event);

private:
    qvxControl* m_pDelay = nullptr;
    qvxControl* m_pFeedback = nullptr;
    qvxControl* m_pSpeed = nullptr;
    qvxControl* m_pDepth = nullptr;
    qvxControl* m_pMix = nullptr;
    qvxControl* m_pMix2 = nullptr;
    qvxControl* m_pOutput = nullptr;

    wxDECLARE_EVENT_TABLE();
};
