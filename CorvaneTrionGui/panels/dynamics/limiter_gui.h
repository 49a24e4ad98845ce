// The panel of the limiter: threshold, attack time and output level, and
// the meter of the gain the limiter applies, in dB: -24 dB fills it.
#pragma once

#include "CorvaneTrionGui/panels/dynamics/qvxGainMeterPanel.h"

class qvxControl;
class wxScrollEvent;

class limiter_gui : public qvxGainMeterPanel {
public:
    // Negative: the reading is a gain in dB, below 0 while the limiter works.
    static constexpr float kMeterDivisor = -24.0f;

    limiter_gui(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine, const wxPoint& position)
        : qvxGainMeterPanel(parent, module, engine, position, kMeterDivisor)
    {
    }

    wxString getBackgroundName() override { return "limiter_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobThreshold(wxScrollEvent& event);
    void OnKnobAttackMs(wxScrollEvent& event);
    void OnKnobVolume(wxScrollEvent& event);

private:
    qvxControl* m_pThreshold = nullptr;
    qvxControl* m_pAttackMs = nullptr;
    qvxControl* m_pVolume = nullptr;  // the limiter's own output level, 229

    wxDECLARE_EVENT_TABLE();
};
