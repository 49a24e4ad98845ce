// The panel of the volume and ambience effect: two depths with their colouring
// amounts (the second depth is 165, its colouring 164), the enhancer's
// frequency and delay, the dry/wet mix and the reverb's length and amount.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class fx_volume_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "fx_volume_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobDepth1(wxScrollEvent& event);
    void OnKnobColoringAmount1(wxScrollEvent& event);
    void OnKnobDepth2(wxScrollEvent& event);
    void OnKnobColoringAmount2(wxScrollEvent& event);
    void OnKnobEnhancerFreq(wxScrollEvent& event);
    void OnKnobEnhancerDelay(wxScrollEvent& event);
    void OnKnobMix(wxScrollEvent& event);
    void OnKnobReverbLength(wxScrollEvent& event);
    void OnKnobReverbAmount(wxScrollEvent& event);

private:
    qvxControl* m_pDepth1 = nullptr;
    qvxControl* m_pColoringAmount1 = nullptr;
    qvxControl* m_pDepth2 = nullptr;
    qvxControl* m_pColoringAmount2 = nullptr;
    qvxControl* m_pEnhancerFreq = nullptr;
    qvxControl* m_pEnhancerDelay = nullptr;
    qvxControl* m_pMix = nullptr;
    qvxControl* m_pReverbLength = nullptr;
    qvxControl* m_pReverbAmount = nullptr;

    wxDECLARE_EVENT_TABLE();
};
