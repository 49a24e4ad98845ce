// The panel of the generic power amp power_03: output level, drive and presence
// (the "Amp Presence" id). Its header buttons stand 60 pixels left of the usual place.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class power_03_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "power_03_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void getButtonPosition(wxPoint& position) override;
    void OnReflectPresetOnGUI() override;

    void OnKnobOutputAdjust(wxScrollEvent& event);
    void OnKnobDrive(wxScrollEvent& event);
    void OnKnobPresence(wxScrollEvent& event);

private:
    qvxControl* m_pOutputAdjust = nullptr;
    qvxControl* m_pDrive = nullptr;
    qvxControl* m_pPresence = nullptr;

    wxDECLARE_EVENT_TABLE();
};
