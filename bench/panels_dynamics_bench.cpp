// What the dynamics and modulation panels cost on the GUI thread: one full
// repaint (every control composed anew and the panel and its controls
// painted) per panel, and for the compressors and the limiter one tick of
// the gain-reduction meter (the reading taken through the locked getter,
// the meter set and painted at once), in the float engine while no audio
// holds the lock. Needs an X display (run under xvfb-run) and the build's
// installation folder (registry.ini beside the program names it).
#include "bench/panelBenchRig.h"

#include "CorvaneTrionGui/panels/dynamics/qvxGainMeterPanel.h"
#include "widgets/controls/qvxControl.h"

#include <wx/timer.h>

#include <string>

namespace {

using namespace panelBenchRig;

const char* const kKinds[] = {"compressor2", "compressor_tube", "limiter", "wah", "fx_tremolo",
                              "vibrato", "flanger", "fx_03", "fx_auto_swell", "fx_octapus"};
const char* const kMeterKinds[] = {"compressor2", "compressor_tube", "limiter"};

// One tick as the timer runs it. The module at rest reads 0; the meter is set
// full before each tick, so every tick changes it and paints it.
void BM_meterTick(benchmark::State& state, std::string kind)
{
    auto* panel = dynamic_cast<qvxGainMeterPanel*>(panelOf(kind));
    if (!panel || !panel->meter()) {
        state.SkipWithError("no display, or no meter");
        return;
    }
    // The panel's own timer stays out of the measurement.
    panel->meterTimer()->Stop();
    wxTimerEvent tick(*panel->meterTimer());
    for (auto _ : state) {
        state.PauseTiming();
        panel->meter()->setValue(1.0f);
        state.ResumeTiming();
        panel->OnTimerMeter(tick);
        panel->meterTimer()->Stop();
    }
}

const bool g_registered = [] {
    config().name = "panels_dynamics_bench";
    for (const char* kind : kKinds)
        registerKind("repaint", kind, BM_repaint, std::string(kind));
    for (const char* kind : kMeterKinds)
        registerKind("meter_tick", kind, BM_meterTick, std::string(kind));
    return true;
}();

}  // namespace
