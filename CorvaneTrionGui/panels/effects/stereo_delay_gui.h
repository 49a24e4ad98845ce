// The panel of the stereo delay stereo_delay: the delay and the level of the
// left and of the right channel, and the ambiance switch, a toggle that sends
// its own pressed state.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;

class stereo_delay_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "stereo_delay_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobDelayLeft(wxScrollEvent& event);
    void OnKnobDelayRight(wxScrollEvent& event);
    void OnKnobLevelLeft(wxScrollEvent& event);
    void OnKnobLevelRight(wxScrollEvent& event);
    void OnButtonAmbiance(wxCommandEvent& event);

private:
    qvxControl* m_pDelayLeft = nullptr;
    qvxControl* m_pDelayRight = nullptr;
    qvxControl* m_pLevelLeft = nullptr;
    qvxControl* m_pLevelRight = nullptr;
    qvxPushButton* m_pAmbiance = nullptr;

    wxDECLARE_EVENT_TABLE();
};
