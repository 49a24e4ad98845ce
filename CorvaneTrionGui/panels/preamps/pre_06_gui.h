// The panel of the generic preamp pre_06: bass, mid and treble (its skin
// names them without the EQ_ of the others), two gains and output level. Every value lives in the module;
// the reflect reads them all back.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class pre_06_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "pre_06_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobBass(wxScrollEvent& event);
    void OnKnobMid(wxScrollEvent& event);
    void OnKnobTreble(wxScrollEvent& event);
    void OnKnobGain1(wxScrollEvent& event);
    void OnKnobGain2(wxScrollEvent& event);
    void OnKnobOutputAdjust(wxScrollEvent& event);

private:
    qvxControl* m_pBass = nullptr;
    qvxControl* m_pMid = nullptr;
    qvxControl* m_pTreble = nullptr;
    qvxControl* m_pGain1 = nullptr;
    qvxControl* m_pGain2 = nullptr;
    qvxControl* m_pOutputAdjust = nullptr;

    wxDECLARE_EVENT_TABLE();
};
