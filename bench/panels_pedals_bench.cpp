// What the stomp-box, chorus, dynamics and tool panels cost on the GUI
// thread: one full repaint (every control composed anew, the panel and its
// controls painted) per panel, and one meter tick of the simple compressor's
// and the noise gate's panels (the module's readings through the locked
// getters, the meters set and repainted at once), in the float engine with
// the module prepared. Needs an X display (run under xvfb-run) and the
// build's installation folder (registry.ini beside the program names it).
#include "bench/panelBenchRig.h"

#include "CorvaneTrionGui/panels/dynamics/compressor_simple_gui.h"
#include "CorvaneTrionGui/panels/dynamics/fx_noisegate_gui.h"
#include "widgets/controls/qvxSimpleProgress.h"

#include <wx/timer.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace panelBenchRig;

const char* const kKinds[] = {"utl_tube",      "utl_tonestack", "ped_qvs01", "ped_qvs03",
                              "ped_qvs04",     "ped_screamer",  "ped_guvnor", "treblebooster",
                              "chorus",        "compressor_simple", "fx_noisegate"};

// Half a second of a loud sine through the chain, so meters have a reading.
void feedSine(World& w, const std::string&)
{
    std::vector<float> l(512), r(512);
    float* io[2] = {l.data(), r.data()};
    for (int b = 0; b < 44; ++b) {
        for (int i = 0; i < 512; ++i)
            l[size_t(i)] = r[size_t(i)] = 0.5f * std::sin(0.0628f * float(b * 512 + i));
        w.engine->processHostBlock(io, io, 512);
    }
}

// One tick as the timer gives it; the meters are made dirty first, so each
// tick composes and paints them as a changing reading would.
template <class P>
void BM_tick(benchmark::State& state, std::string kind)
{
    auto* panel = dynamic_cast<P*>(panelOf(kind));
    if (!panel) {
        state.SkipWithError("no display, or no panel");
        return;
    }
    wxTimer timer;
    wxTimerEvent tick(timer);
    for (auto _ : state) {
        for (wxWindow* child : panel->GetChildren())
            if (auto* meter = dynamic_cast<qvxSimpleProgress*>(child)) {
                meter->m_dirty = true;
                meter->Refresh(false);
            }
        panel->OnTimerMeters(tick);
    }
}

const bool g_registered = [] {
    config().name = "panels_pedals_bench";
    config().inserted = &feedSine;
    for (const char* kind : kKinds)
        registerKind("repaint", kind, BM_repaint, std::string(kind));
    registerKind("tick", "compressor_simple", BM_tick<compressor_simple_gui>, std::string("compressor_simple"));
    registerKind("tick", "fx_noisegate", BM_tick<fx_noisegate_gui>, std::string("fx_noisegate"));
    return true;
}();

}  // namespace
