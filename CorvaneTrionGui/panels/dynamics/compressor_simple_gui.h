// The panel of the simple compressor: compression, threshold, attack and
// output level, and a meter of the gain the compressor takes away, read
// from the module on the panel's timer (first after 50 ms, then every
// 100 ms plus the tick's own time). A gain change of -24 dB fills the meter.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

class qvxControl;
class wxScrollEvent;
class wxTimer;
class wxTimerEvent;

class compressor_simple_gui : public qvxPanelFrame {
public:
    static constexpr int kTimerId = 100;

    compressor_simple_gui(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                          const wxPoint& position);
    ~compressor_simple_gui() override;

    wxString getBackgroundName() override { return "comp_simple_background.jpg"; }
    bool OnCreatePanelAndControls() override;
    void OnReflectPresetOnGUI() override;

    void OnKnobCompression(wxScrollEvent& event);
    void OnKnobThreshold(wxScrollEvent& event);
    void OnKnobAttack(wxScrollEvent& event);
    void OnKnobVolume(wxScrollEvent& event);
    void OnTimerMeters(wxTimerEvent& event);

    // The meter's value for a gain change in dB (0 or below): 1 at -24 dB;
    // 0 while the module is not active.
    static float meterValue(float gainChangeDb, bool active) { return active ? gainChangeDb / -24.0f : 0.0f; }

private:
    void restartTimer();

    qvxControl* m_pCompression = nullptr;
    qvxControl* m_pThreshold = nullptr;
    qvxControl* m_pAttack = nullptr;
    qvxControl* m_pVolume = nullptr;
    wxTimer* m_pTimer = nullptr;     // owned; one shot at a time, restarted by each tick
    qvxControl* m_pMeter = nullptr;  // null until the face is loaded, or when the skin has none
    bool m_bInTimer = false;         // a tick is updating

    wxDECLARE_EVENT_TABLE();
};
