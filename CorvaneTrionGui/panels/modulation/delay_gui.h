// The panels of the multi-tap delays: delay_gui for delay (a direct tap and
// three delayed taps) and delay2_gui for delay2, which brings only its own
// face; the shared creation takes taps 2 and 3 and their labels away when the
// module is delay2. The delay control's tip gives the delay in milliseconds
// and the matching tempo; the tap button sends one tap per click, and the
// module, which times the taps, has the panel shown again when it moves the
// delay.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;

class delay_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "delay_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobDelay(wxScrollEvent& event);
    void OnKnobTapDirect(wxScrollEvent& event);
    void OnKnobTap1(wxScrollEvent& event);
    void OnKnobTap2(wxScrollEvent& event);
    void OnKnobTap3(wxScrollEvent& event);
    void OnKnobFeedback(wxScrollEvent& event);
    void OnKnobDepth(wxScrollEvent& event);
    void OnKnobMix(wxScrollEvent& event);
    void OnButtonTap(wxCommandEvent& event);

    // The delay control's tip for a delay of ms milliseconds: the delay and
    // 60000 / ms beats per minute, without the tempo when ms is not above 0.
    static wxString delayTip(float ms);

private:
    // The tip from what the handler would send now.
    void showDelayTip(bool now);

    qvxControl* m_pDelay = nullptr;
    qvxControl* m_pTapDirect = nullptr;
    qvxControl* m_pTap1 = nullptr;
    qvxControl* m_pTap2 = nullptr;  // null on a delay2 panel
    qvxControl* m_pTap3 = nullptr;  // null on a delay2 panel
    qvxControl* m_pFeedback = nullptr;
    qvxControl* m_pDepth = nullptr;
    qvxControl* m_pMix = nullptr;
    qvxPushButton* m_pTap = nullptr;

    wxDECLARE_EVENT_TABLE();
};

class delay2_gui : public delay_gui {
public:
    using delay_gui::delay_gui;

    wxString getBackgroundName() override { return "delay2_background.jpg"; }
};
