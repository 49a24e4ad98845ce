// The panel of the eight-band parametric equaliser eq8: per band a
// frequency, gain and Q control, a type control whose whole reading is the
// band's filter type code (sent as an integer, its name shown in the tip at
// once), a band switch and a second-order switch. A band's five other
// controls are greyed while its switch is off; the band switches follow the
// module's on/off state alone. The slot's header buttons stay usable while
// the module is bypassed.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

#include <cstdint>

class qvxControl;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;

class eq8_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    void OnEnableDisable() override;
    wxString getBackgroundName() override { return "eq8_background.jpg"; }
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
    void OnKnobEq4Freq(wxScrollEvent& event);
    void OnKnobEq4Db(wxScrollEvent& event);
    void OnKnobEq4Q(wxScrollEvent& event);
    void OnKnobEq4Type(wxScrollEvent& event);
    void OnButtonEq4Enable(wxCommandEvent& event);
    void OnButtonEq4Order(wxCommandEvent& event);
    void OnKnobEq5Freq(wxScrollEvent& event);
    void OnKnobEq5Db(wxScrollEvent& event);
    void OnKnobEq5Q(wxScrollEvent& event);
    void OnKnobEq5Type(wxScrollEvent& event);
    void OnButtonEq5Enable(wxCommandEvent& event);
    void OnButtonEq5Order(wxCommandEvent& event);
    void OnKnobEq6Freq(wxScrollEvent& event);
    void OnKnobEq6Db(wxScrollEvent& event);
    void OnKnobEq6Q(wxScrollEvent& event);
    void OnKnobEq6Type(wxScrollEvent& event);
    void OnButtonEq6Enable(wxCommandEvent& event);
    void OnButtonEq6Order(wxCommandEvent& event);
    void OnKnobEq7Freq(wxScrollEvent& event);
    void OnKnobEq7Db(wxScrollEvent& event);
    void OnKnobEq7Q(wxScrollEvent& event);
    void OnKnobEq7Type(wxScrollEvent& event);
    void OnButtonEq7Enable(wxCommandEvent& event);
    void OnButtonEq7Order(wxCommandEvent& event);
    void OnKnobEq8Freq(wxScrollEvent& event);
    void OnKnobEq8Db(wxScrollEvent& event);
    void OnKnobEq8Q(wxScrollEvent& event);
    void OnKnobEq8Type(wxScrollEvent& event);
    void OnButtonEq8Enable(wxCommandEvent& event);
    void OnButtonEq8Order(wxCommandEvent& event);

    // The name of a filter type code, in the handler's tip and the reflect's.
    static const char* typeName(int32_t code);

private:
    // One band's controls; Q before gain, as the band record is laid out.
    struct Band {
        qvxControl* freq = nullptr;
        qvxControl* q = nullptr;
        qvxControl* db = nullptr;
        qvxControl* type = nullptr;
        qvxPushButton* enable = nullptr;
        qvxPushButton* order = nullptr;
    };
    // Band n of 1..8.
    void sendType(int n);
    void sendEnable(int n);

    Band m_band[8];  // bands 1..8

    wxDECLARE_EVENT_TABLE();
};
