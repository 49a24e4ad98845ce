// The panel of the generic power amp power_04: output level and drive.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class power_04_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    // Besides enabling or disabling the controls, it runs the reflect, so it relies on the same
    // pointers.
    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "power_04_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobOutputAdjust(wxScrollEvent& event);
    void OnKnobDrive(wxScrollEvent& event);

private:
    // Both pointers are null until OnCreatePanelAndControls looks the knobs up in the loaded face.
    qvxControl* m_pOutputAdjust = nullptr;
    qvxControl* m_pDrive = nullptr;

    wxDECLARE_EVENT_TABLE();
};
