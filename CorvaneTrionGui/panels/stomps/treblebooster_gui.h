// The panel of the treble booster: gain, the cool knob (which raises the
// boost's corner and lowers its shelves) and the noise control.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class treblebooster_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "treblebooster_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobGain(wxScrollEvent& event);
    void OnKnobCool(wxScrollEvent& event);
    void OnKnobNoiseControl(wxScrollEvent& event);

private:
    qvxControl* m_pGain = nullptr;
    qvxControl* m_pCool = nullptr;
    qvxControl* m_pNoiseControl = nullptr;

    wxDECLARE_EVENT_TABLE();
};
