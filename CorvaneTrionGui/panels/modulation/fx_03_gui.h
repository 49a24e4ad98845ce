// The panel of the phaser: the sweep's range and rate, feedback, depth,
// colouring and stereo width, and the sweep's shape, sine or ramp, which
// the host is told of like every other control here.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;

class fx_03_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "fx_03_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobFromFreq(wxScrollEvent& event);
    void OnKnobToFreq(wxScrollEvent& event);
    void OnKnobRate(wxScrollEvent& event);
    void OnKnobFeedback(wxScrollEvent& event);
    void OnKnobDepth(wxScrollEvent& event);
    void OnKnobColoringAmount(wxScrollEvent& event);
    void OnKnobStereo(wxScrollEvent& event);
    void OnButtonSine(wxCommandEvent& event);
    void OnButtonRamp(wxCommandEvent& event);

private:
    qvxControl* m_pFromFreq = nullptr;
    qvxControl* m_pToFreq = nullptr;
    qvxControl* m_pRate = nullptr;
    qvxControl* m_pFeedback = nullptr;
    qvxControl* m_pDepth = nullptr;
    qvxControl* m_pColoringAmount = nullptr;
    qvxControl* m_pStereo = nullptr;
    qvxPushButton* m_pSine = nullptr;
    qvxPushButton* m_pRamp = nullptr;

    wxDECLARE_EVENT_TABLE();
};
