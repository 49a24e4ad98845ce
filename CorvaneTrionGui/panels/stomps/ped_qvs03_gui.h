// The panel of the qvs03 pedal: gain, turbo (a second gain), the supply's
// sag, tone, level and mix.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class ped_qvs03_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "ped_qvs03_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobGain(wxScrollEvent& event);
    void OnKnobTurbo(wxScrollEvent& event);
    void OnKnobSag(wxScrollEvent& event);
    void OnKnobTone(wxScrollEvent& event);
    void OnKnobLevel(wxScrollEvent& event);
    void OnKnobMix(wxScrollEvent& event);

private:
    qvxControl* m_pGain = nullptr;
    qvxControl* m_pTurbo = nullptr;
    qvxControl* m_pSag = nullptr;
    qvxControl* m_pTone = nullptr;
    qvxControl* m_pLevel = nullptr;
    qvxControl* m_pMix = nullptr;

    wxDECLARE_EVENT_TABLE();
};
