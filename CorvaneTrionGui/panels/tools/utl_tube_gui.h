// The panel of the tube tool: input and output levels and a button that
// opens the tube-stage page of the module's one stage. The page's opener
// prepares the module again once the page closes.
//
// Each panel tints its own copy of the face a little, by its address and
// the process's random numbers, so that two tube tools in one rack are told
// apart at a glance.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

#include <cstdint>

class qvxControl;
class wxCommandEvent;
class wxScrollEvent;

class utl_tube_gui : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;

    wxString getBackgroundName() override { return "utl_tube_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobInputAdjust(wxScrollEvent& event);
    void OnKnobOutputAdjust(wxScrollEvent& event);
    void OnButtonTube(wxCommandEvent& event);

    // The tint's hue shift for the low seven bits n of the panel's address
    // (0.05 down to -0.077 of the circle) and its gain for a random m of
    // 0..99 (1.1 down to 0.902).
    static float tintHue(uintptr_t n) { return 0.05f - 0.001f * float(n % 128); }
    static float tintGain(int m) { return 1.1f - 0.002f * float(m); }

private:
    qvxControl* m_pInputAdjust = nullptr;
    qvxControl* m_pOutputAdjust = nullptr;

    wxDECLARE_EVENT_TABLE();
};
