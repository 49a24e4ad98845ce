// The panel of the generic power amp power_02: drive, output level and the Clean
// switch, which the host hears about.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class qvxPushButton;
class wxScrollEvent;
class wxCommandEvent;

class power_02_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "power_02_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobDrive(wxScrollEvent& event);
    void OnKnobOutputAdjust(wxScrollEvent& event);
    void OnButtonClean(wxCommandEvent& event);

private:
    qvxControl* m_pDrive = nullptr;
    qvxControl* m_pOutputAdjust = nullptr;
    qvxPushButton* m_pClean = nullptr;

    wxDECLARE_EVENT_TABLE();
};
