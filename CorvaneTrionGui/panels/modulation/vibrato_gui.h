// The panel of the vibrato: speed, depth and delay, and the tube or digital
// mode, which the host is not told of.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;

class vibrato_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "vibrato_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobSpeed(wxScrollEvent& event);
    void OnKnobDepth(wxScrollEvent& event);
    void OnKnobDelay(wxScrollEvent& event);
    void OnButtonTube(wxCommandEvent& event);
    void OnButtonDigital(wxCommandEvent& event);

private:
    qvxControl* m_pSpeed = nullptr;
    qvxControl* m_pDepth = nullptr;
    qvxControl* m_pDelay = nullptr;
    qvxPushButton* m_pTube = nullptr;
    qvxPushButton* m_pDigital = nullptr;

    wxDECLARE_EVENT_TABLE();
};
