// The panel of the reverb with echo fx_02: reverb length, wet amount and
// pre-delay, the echo's time, feedback and level, and three buttons that
// open the pages of the module's three character filters ("Character 1" to
// "Character 3"), where the filters are edited in place.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxCommandEvent;
class wxScrollEvent;

class fx_02_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "fx_02_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobLength(wxScrollEvent& event);
    void OnKnobWet(wxScrollEvent& event);
    void OnKnobPredelay(wxScrollEvent& event);
    void OnKnobEchoMs(wxScrollEvent& event);
    void OnKnobEchoFeedback(wxScrollEvent& event);
    void OnKnobEchoAmount(wxScrollEvent& event);
    void OnButtonChar1(wxCommandEvent& event);
    void OnButtonChar2(wxCommandEvent& event);
    void OnButtonChar3(wxCommandEvent& event);

private:
    qvxControl* m_pLength = nullptr;
    qvxControl* m_pWet = nullptr;
    qvxControl* m_pPredelay = nullptr;
    qvxControl* m_pEchoMs = nullptr;
    qvxControl* m_pEchoFeedback = nullptr;
    qvxControl* m_pEchoAmount = nullptr;

    wxDECLARE_EVENT_TABLE();
};
