// The panel of the tone-stack tool: bass, mid and treble on the plain tone
// control ids, and a button that opens the tone-stack page of the module's
// one stack, where the model is chosen. The page's opener prepares the
// module again once the page closes.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxCommandEvent;
class wxScrollEvent;

class utl_tonestack_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "utl_tonestack_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobBass(wxScrollEvent& event);
    void OnKnobMid(wxScrollEvent& event);
    void OnKnobTreble(wxScrollEvent& event);
    void OnButtonTonestack(wxCommandEvent& event);

private:
    qvxControl* m_pBass = nullptr;
    qvxControl* m_pMid = nullptr;
    qvxControl* m_pTreble = nullptr;

    wxDECLARE_EVENT_TABLE();
};
