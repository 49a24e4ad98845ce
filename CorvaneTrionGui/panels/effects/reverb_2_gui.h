// The panel of the modulated reverb reverb_2: reverb length, wet amount,
// pre-delay, modulation depth and damping, and three buttons that open the
// pages of the module's three character filters ("Character 1" to
// "Character 3"), where the filters are edited in place.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxCommandEvent;
class wxScrollEvent;

class reverb_2_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "reverb_2_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobLength(wxScrollEvent& event);
    void OnKnobWet(wxScrollEvent& event);
    void OnKnobPredelay(wxScrollEvent& event);
    void OnKnobModulation(wxScrollEvent& event);
    void OnKnobDamping(wxScrollEvent& event);
    void OnButtonChar1(wxCommandEvent& event);
    void OnButtonChar2(wxCommandEvent& event);
    void OnButtonChar3(wxCommandEvent& event);

private:
    qvxControl* m_pLength = nullptr;
    qvxControl* m_pWet = nullptr;
    qvxControl* m_pPredelay = nullptr;
    qvxControl* m_pModulation = nullptr;
    qvxControl* m_pDamping = nullptr;

    wxDECLARE_EVENT_TABLE();
};
