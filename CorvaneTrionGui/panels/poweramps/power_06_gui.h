// The panel of the generic power amp power_06: presence (the stock "Presence"
// id), output level and drive.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class power_06_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "power_06_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobPresence(wxScrollEvent& event);
    void OnKnobOutputAdjust(wxScrollEvent& event);
    void OnKnobDrive(wxScrollEvent& event);

private:
    qvxControl* m_pPresence = nullptr;
    qvxControl* m_pOutputAdjust = nullptr;
    qvxControl* m_pDrive = nullptr;

    wxDECLARE_EVENT_TABLE();
};
