// The base of the dynamics panels that show a gain-reduction meter: a
// one-shot timer (id 100) first fires 50 ms after construction and then is
// armed again for 100 ms at the end of every tick, so a slow GUI thread
// never piles ticks up. A tick reads the module's reading (kReadingId, the
// modules' kGainReduction) once, through the locked getter, and shows
// reading / divisor on the meter while the module is active, 0 otherwise.
// The compressors report a reduction figure (divisor 24 or 48), the limiter
// its gain in dB (-24).
//
// GUI thread only. The read waits at most for the audio block in progress,
// which holds the engine lock.
#pragma once

#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"

#include <wx/timer.h>

class qvxControl;

class qvxGainMeterPanel : public qvxPanelFrame {
public:
    static constexpr int kTimerId = 100;
    static constexpr int kFirstTickMs = 50;
    static constexpr int kTickMs = 100;
    static constexpr int32_t kReadingId = 120;

    qvxGainMeterPanel(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine, const wxPoint& position,
                      float divisor);
    ~qvxGainMeterPanel() override;

    void OnTimerMeter(wxTimerEvent& event);

    // What the meter is handed for a reading: 1 - (1 - v / D) in single
    // precision while active, else 0. A reading too small to change 1 - v / D
    // shows 0; one that is not finite is left for the meter's setter.
    static float meterValue(float reading, float divisor, bool active);

    float divisor() const { return m_divisor; }
    qvxControl* meter() const { return m_pProgress; }
    wxTimer* meterTimer() const { return m_pTimer; }

protected:
    // The meter control "IDS_PROGRESS_COMPRESSION", looked up last by the
    // panel's OnCreatePanelAndControls; ticks read nothing until it exists.
    void lookUpMeter();

    wxTimer* m_pTimer = nullptr;        // owned; the panel is its owner
    qvxControl* m_pProgress = nullptr;  // not owned; null until the controls exist
    bool m_bBusy = false;               // a tick runs; GUI thread only, no lock

private:
    const float m_divisor;  // D: the reading that fills the meter

    wxDECLARE_EVENT_TABLE();
};
