// What a module panel costs on the GUI thread: one reflect (the module read
// through its locked getters and every control set) and one full repaint
// (every control composed anew and the panel and its controls painted), per
// panel of the registry, in the float engine. Needs an X display (run under
// xvfb-run) and the build's installation folder (registry.ini beside the
// program names it).
#include "bench/panelBenchRig.h"

#include "CorvaneTrionGui/registry/CvxPanelRegistry.h"

#include <string>

namespace {

using namespace panelBenchRig;

const bool g_registered = [] {
    config().name = "panels_bench";
    for (const std::string& kind : CvxPanelKinds()) {
        registerKind("reflect", kind, BM_reflect, kind);
        registerKind("repaint", kind, BM_repaint, kind);
    }
    return true;
}();

}  // namespace
