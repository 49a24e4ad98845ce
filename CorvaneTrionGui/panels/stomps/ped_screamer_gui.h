// The panel of the overdrive pedal: drive, tone and volume, the germanium
// switch (sent to the module alone, the host is not told), bass, mid and
// the dry/wet mix.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;

class ped_screamer_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "ped_overdrive_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobDrive(wxScrollEvent& event);
    void OnKnobTone(wxScrollEvent& event);
    void OnKnobVolume(wxScrollEvent& event);
    void OnButtonGermanium(wxCommandEvent& event);
    void OnKnobBass(wxScrollEvent& event);
    void OnKnobMid(wxScrollEvent& event);
    void OnKnobMix(wxScrollEvent& event);

private:
    qvxControl* m_pDrive = nullptr;
    qvxControl* m_pTone = nullptr;
    qvxControl* m_pVolume = nullptr;
    qvxPushButton* m_pGermanium = nullptr;
    qvxControl* m_pBass = nullptr;
    qvxControl* m_pMid = nullptr;
    qvxControl* m_pMix = nullptr;

    wxDECLARE_EVENT_TABLE();
};
