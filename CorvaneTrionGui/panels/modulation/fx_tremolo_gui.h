// The panel of the tremolo: speed and depth, the tube or digital mode, and
// the digital mode's speed-up and speed-down times, which are usable only
// while the digital mode is chosen and the module is active. Neither the
// mode nor the two times are told to the host.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;

class fx_tremolo_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "fx_tremolo_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobSpeed(wxScrollEvent& event);
    void OnKnobDepth(wxScrollEvent& event);
    void OnKnobUp(wxScrollEvent& event);
    void OnKnobDown(wxScrollEvent& event);
    void OnButtonTube(wxCommandEvent& event);
    void OnButtonDigital(wxCommandEvent& event);

private:
    qvxControl* m_pSpeed = nullptr;
    qvxControl* m_pDepth = nullptr;
    qvxControl* m_pUp = nullptr;
    qvxControl* m_pDown = nullptr;
    qvxPushButton* m_pTube = nullptr;
    qvxPushButton* m_pDigital = nullptr;

    wxDECLARE_EVENT_TABLE();
};
