// The panel of the three-band equaliser fx_01: per band a frequency, gain and
// Q knob, a type control whose value is the filter type code (sent as an
// integer and named in its tip at once), a band switch and a second-order
// switch. A band's controls are greyed while its switch is off; the band
// switches themselves follow only the module's on/off state, and so do the
// slot's header buttons, which stay usable while the module is bypassed.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

#include <cstdint>

class qvxControl;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;

class fx_01_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "fx_01_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobEq1Freq(wxScrollEvent& event);
    void OnKnobEq1Db(wxScrollEvent& event);
    void OnKnobEq1Q(wxScrollEvent& event);
    void OnKnobEq1Type(wxScrollEvent& event);
    void OnButtonEq1Enable(wxCommandEvent& event);
    void OnButtonEq1Order(wxCommandEvent& event);
    void OnKnobEq2Freq(wxScrollEvent& event);
    void OnKnobEq2Db(wxScrollEvent& event);
    void OnKnobEq2Q(wxScrollEvent& event);
    void OnKnobEq2Type(wxScrollEvent& event);
    void OnButtonEq2Enable(wxCommandEvent& event);
    void OnButtonEq2Order(wxCommandEvent& event);
    void OnKnobEq3Freq(wxScrollEvent& event);
    void OnKnobEq3Db(wxScrollEvent& event);
    void OnKnobEq3Q(wxScrollEvent& event);
    void OnKnobEq3Type(wxScrollEvent& event);
    void OnButtonEq3Enable(wxCommandEvent& event);
    void OnButtonEq3Order(wxCommandEvent& event);

    // The names of the type codes: the one the handler shows as the user
    // turns the control, and the one a reflect puts in the tip. They differ
    // for 8 to 11, codes the reflect meets only in stored programs.
    static const char* typeName(int32_t code);
    static const char* storedTypeName(int32_t code);

private:
    struct Band {
        qvxControl* freq = nullptr;
        qvxControl* db = nullptr;
        qvxControl* q = nullptr;
        qvxControl* type = nullptr;
        qvxPushButton* enable = nullptr;
        qvxPushButton* order = nullptr;
    };
    // A type control's whole reading as the band's type code.
    void sendType(qvxControl* c, int32_t id);

    qvxControl* m_pEq1Freq = nullptr;
    qvxControl* m_pEq1Q = nullptr;
    qvxControl* m_pEq1Db = nullptr;
    qvxControl* m_pEq1Type = nullptr;
    qvxPushButton* m_pEq1Enable = nullptr;
    qvxPushButton* m_pEq1Order = nullptr;
    qvxControl* m_pEq2Freq = nullptr;
    qvxControl* m_pEq2Q = nullptr;
    qvxControl* m_pEq2Db = nullptr;
    qvxControl* m_pEq2Type = nullptr;
    qvxPushButton* m_pEq2Enable = nullptr;
    qvxPushButton* m_pEq2Order = nullptr;
    qvxControl* m_pEq3Freq = nullptr;
    qvxControl* m_pEq3Q = nullptr;
    qvxControl* m_pEq3Db = nullptr;
    qvxControl* m_pEq3Type = nullptr;
    qvxPushButton* m_pEq3Enable = nullptr;
    qvxPushButton* m_pEq3Order = nullptr;

    wxDECLARE_EVENT_TABLE();
};
