// What the equaliser, reverb and delay panels cost on the GUI thread: one
// full repaint (every control composed anew and the panel and its controls
// painted) and one reflect, per panel, in the float engine. Needs an X
// display (run under xvfb-run) and the build's installation folder
// (registry.ini beside the program names it).
//
//   xvfb-run -a build/bin/panels_effects_bench
#include "bench/panelBenchRig.h"

#include <string>

namespace {

using namespace panelBenchRig;

const bool g_registered = [] {
    config().name = "panels_effects_bench";
    for (const char* kind : {"eq8", "fx_02", "reverb_2", "reverb_3", "stereo_delay", "delay", "delay2"}) {
        registerKind("repaint", kind, BM_repaint, std::string(kind));
        registerKind("reflect", kind, BM_reflect, std::string(kind));
    }
    return true;
}();

}  // namespace
