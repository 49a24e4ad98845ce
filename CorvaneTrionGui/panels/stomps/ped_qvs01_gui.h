// The panel of the qvs01 distortion pedal: gain, mix, a three-band tone
// section, level, and its muffler and cool voicing knobs.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class ped_qvs01_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "ped_qvs01_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobGain(wxScrollEvent& event);
    void OnKnobMix(wxScrollEvent& event);
    void OnKnobBass(wxScrollEvent& event);
    void OnKnobMid(wxScrollEvent& event);
    void OnKnobTreble(wxScrollEvent& event);
    void OnKnobLevel(wxScrollEvent& event);
    void OnKnobMuffler(wxScrollEvent& event);
    void OnKnobCool(wxScrollEvent& event);

private:
    qvxControl* m_pGain = nullptr;
    qvxControl* m_pMix = nullptr;
    qvxControl* m_pBass = nullptr;
    qvxControl* m_pMid = nullptr;
    qvxControl* m_pTreble = nullptr;
    qvxControl* m_pLevel = nullptr;
    qvxControl* m_pMuffler = nullptr;
    qvxControl* m_pCool = nullptr;

    wxDECLARE_EVENT_TABLE();
};
