// The panel of the automatic volume swell: sensitivity, attack, trigger
// delay and the filter colouring of the swell.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class fx_auto_swell_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "fx_auto_swell_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobSens(wxScrollEvent& event);
    void OnKnobAttack(wxScrollEvent& event);
    void OnKnobDelay(wxScrollEvent& event);
    void OnKnobModulation(wxScrollEvent& event);

private:
    qvxControl* m_pSens = nullptr;
    qvxControl* m_pAttack = nullptr;
    qvxControl* m_pDelay = nullptr;
    qvxControl* m_pModulation = nullptr;

    wxDECLARE_EVENT_TABLE();
};
