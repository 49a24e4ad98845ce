// The panel of the wah: the sweep's lowest and highest frequency with their
// Q, the pedal position, the mix and the overtones; the mode (BPM, MIDI,
// smart, auto), of which the module keeps one pedal position each, and the
// filter type (low, band, high pass).
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

#include <cstdint>

class qvxControl;
class qvxPushButton;
class wxCommandEvent;
class wxScrollEvent;

class wah_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "wah_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobMinFreq(wxScrollEvent& event);
    void OnKnobMinQ(wxScrollEvent& event);
    void OnKnobMaxFreq(wxScrollEvent& event);
    void OnKnobMaxQ(wxScrollEvent& event);
    void OnKnobAmount(wxScrollEvent& event);
    void OnKnobMix(wxScrollEvent& event);
    void OnKnobOvertones(wxScrollEvent& event);
    void OnButtonTypeBpm(wxCommandEvent& event);
    void OnButtonTypeMidi(wxCommandEvent& event);
    void OnButtonTypeSmart(wxCommandEvent& event);
    void OnButtonTypeAuto(wxCommandEvent& event);
    void OnButtonLp(wxCommandEvent& event);
    void OnButtonBp(wxCommandEvent& event);
    void OnButtonHp(wxCommandEvent& event);

private:
    // A mode chosen, without host notice; the position knob then shows the
    // position the module keeps for that mode.
    void chooseMode(qvxPushButton* b, int32_t mode);

    qvxControl* m_pMinFreq = nullptr;
    qvxControl* m_pMinQ = nullptr;
    qvxControl* m_pMaxFreq = nullptr;
    qvxControl* m_pMaxQ = nullptr;
    qvxControl* m_pAmount = nullptr;
    qvxControl* m_pMix = nullptr;
    qvxControl* m_pOvertones = nullptr;
    qvxPushButton* m_pTypeBpm = nullptr;
    qvxPushButton* m_pTypeMidi = nullptr;
    qvxPushButton* m_pTypeSmart = nullptr;
    qvxPushButton* m_pTypeAuto = nullptr;
    qvxPushButton* m_pLp = nullptr;
    qvxPushButton* m_pBp = nullptr;
    qvxPushButton* m_pHp = nullptr;

    wxDECLARE_EVENT_TABLE();
};
