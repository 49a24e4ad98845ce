// The panel of the Tolvik Rostan power amp: its output level alone.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class power_tolvikRostan_gui : public qvxTolvikPanelFrame {
public:
    using qvxTolvikPanelFrame::qvxTolvikPanelFrame;

    wxString getBackgroundName() override { return "power_tolvikRostan_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobOutputAdjust(wxScrollEvent& event);

private:
    qvxControl* m_pOutputAdjust = nullptr;

    wxDECLARE_EVENT_TABLE();
};
