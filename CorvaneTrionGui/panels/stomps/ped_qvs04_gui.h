// The panel of the qvs04 pedal: gain before and after its clipping stage,
// level, mix and the feedback around it.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class ped_qvs04_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "ped_qvs04_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobPreGain(wxScrollEvent& event);
    void OnKnobPostGain(wxScrollEvent& event);
    void OnKnobLevel(wxScrollEvent& event);
    void OnKnobMix(wxScrollEvent& event);
    void OnKnobFeedback(wxScrollEvent& event);

private:
    qvxControl* m_pPreGain = nullptr;
    qvxControl* m_pPostGain = nullptr;
    qvxControl* m_pLevel = nullptr;
    qvxControl* m_pMix = nullptr;
    qvxControl* m_pFeedback = nullptr;

    wxDECLARE_EVENT_TABLE();
};
