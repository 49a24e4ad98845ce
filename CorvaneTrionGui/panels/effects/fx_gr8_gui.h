// The panel of the eight-band graphic equaliser fx_gr8: per band a gain
// control, whose tip shows the gain and the band's frequency read back from
// the module, a reset to 0 dB (the host is not told) and a button that opens
// the band's filter page, where frequency, Q and type are edited; the gain
// stays the control's. The panel sets no frequency: the module's band records
// hold them.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

#include <cstdint>

class qvxControl;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;

class fx_gr8_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "fx_gr8_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobDb1(wxScrollEvent& event);
    void OnKnobDb2(wxScrollEvent& event);
    void OnKnobDb3(wxScrollEvent& event);
    void OnKnobDb4(wxScrollEvent& event);
    void OnKnobDb5(wxScrollEvent& event);
    void OnKnobDb6(wxScrollEvent& event);
    void OnKnobDb7(wxScrollEvent& event);
    void OnKnobDb8(wxScrollEvent& event);
    void OnButtonReset1(wxCommandEvent& event);
    void OnButtonReset2(wxCommandEvent& event);
    void OnButtonReset3(wxCommandEvent& event);
    void OnButtonReset4(wxCommandEvent& event);
    void OnButtonReset5(wxCommandEvent& event);
    void OnButtonReset6(wxCommandEvent& event);
    void OnButtonReset7(wxCommandEvent& event);
    void OnButtonReset8(wxCommandEvent& event);
    void OnButtonTweak1(wxCommandEvent& event);
    void OnButtonTweak2(wxCommandEvent& event);
    void OnButtonTweak3(wxCommandEvent& event);
    void OnButtonTweak4(wxCommandEvent& event);
    void OnButtonTweak5(wxCommandEvent& event);
    void OnButtonTweak6(wxCommandEvent& event);
    void OnButtonTweak7(wxCommandEvent& event);
    void OnButtonTweak8(wxCommandEvent& event);

    // A band's tip: "%.1f dB (%.0f Hz)" of its gain and frequency.
    static wxString bandText(float db, float hz);

private:
    // Band n of 1..8.
    void sendGain(int n);
    void resetBand(int n);
    void tweakBand(int n);

    qvxControl* m_pDb[8] = {};        // gain controls of bands 1..8
    qvxPushButton* m_pReset[8] = {};  // their resets
    qvxPushButton* m_pTweak[8] = {};  // their filter pages

    wxDECLARE_EVENT_TABLE();
};
