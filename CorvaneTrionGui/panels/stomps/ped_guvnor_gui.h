// The panel of the overdrive pedal with a three-band equaliser: gain, bass,
// mid, treble, level and mix. Its face is the overdrive face with the
// equaliser's row.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class ped_guvnor_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "ped_overdrive_eq_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobGain(wxScrollEvent& event);
    void OnKnobBass(wxScrollEvent& event);
    void OnKnobMid(wxScrollEvent& event);
    void OnKnobTreble(wxScrollEvent& event);
    void OnKnobLevel(wxScrollEvent& event);
    void OnKnobMix(wxScrollEvent& event);

private:
    qvxControl* m_pGain = nullptr;
    qvxControl* m_pBass = nullptr;
    qvxControl* m_pMid = nullptr;
    qvxControl* m_pTreble = nullptr;
    qvxControl* m_pLevel = nullptr;
    qvxControl* m_pMix = nullptr;

    wxDECLARE_EVENT_TABLE();
};
