// The panel of the generic power amp power_01: drive and output level.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class power_01_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "power_01_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobDrive(wxScrollEvent& event);
    void OnKnobOutputAdjust(wxScrollEvent& event);

private:
    qvxControl* m_pDrive = nullptr;
    qvxControl* m_pOutputAdjust = nullptr;

    wxDECLARE_EVENT_TABLE();
};
