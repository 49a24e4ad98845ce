// The panel of the chorus: delay, mix, feedback, speed, depth, stereo width
// and the colouring of the wet signal.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

// Declares a panel whose knob pointers are shared by creation, refresh and the scroll handlers.
// They are null until OnCreatePanelAndControls has looked them up, so it has to run before the
// other two have a control to work on.
class qvxControl;
class wxScrollEvent;

class chorus_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "chorus_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    // The handlers are bound by the event table in the source file, so a new knob needs a row
    // there too.
    void OnKnobDelay(wxScrollEvent& event);
    void OnKnobMix(wxScrollEvent& event);
    void OnKnobFeedback(wxScrollEvent& event);
    void OnKnobSpeed(wxScrollEvent& event);
    void OnKnobDepth(wxScrollEvent& event);
    void OnKnobWidth(wxScrollEvent& event);
    void OnKnobColoring(wxScrollEvent& event);

private:
    qvxControl* m_pDelay = nullptr;
    qvxControl* m_pMix = nullptr;
    qvxControl* m_pFeedback = nullptr;
    qvxControl* m_pSpeed = nullptr;
    qvxControl* m_pDepth = nullptr;
    qvxControl* m_pWidth = nullptr;
    qvxControl* m_pColoring = nullptr;

    wxDECLARE_EVENT_TABLE();
};
