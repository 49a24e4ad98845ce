// The panel of the octave effect: the levels of the octave and of the
// untouched input, in dB, and the frequency and Q of the octave's filter.
// The reflect reads the input level first.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;

class fx_octapus_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "fx_octapus_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobDb1(wxScrollEvent& event);
    void OnKnobDbOriginal(wxScrollEvent& event);
    void OnKnobFreq(wxScrollEvent& event);
    void OnKnobQ(wxScrollEvent& event);

private:
    qvxControl* m_pDb1 = nullptr;
    qvxControl* m_pDbOriginal = nullptr;
    qvxControl* m_pFreq = nullptr;
    qvxControl* m_pQ = nullptr;

    wxDECLARE_EVENT_TABLE();
};
