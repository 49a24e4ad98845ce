// What the panel benches share: the toolkit started on the X display, one
// float engine whose GUI makes module panels through the panel registry (as
// the rack does), a shown frame the panels live in, and the measured loops
// every panel gets (a reflect, a full repaint). Needs an X display (run
// under xvfb-run) and the build's installation folder (registry.ini beside
// the program names it).
#pragma once

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "engine/core/Xi_miscCoreAccess.h"
#include "engine/core/qvxGUISink.h"
#include "engine/wrapper/qvxFormatWrapper.h"
#include "gui/modulepanel/qvxModulePanel.h"

#include <benchmark/benchmark.h>

#include <wx/frame.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace panelBenchRig {

// The toolkit, one engine with its sink, and a frame the panels live in;
// made once per program and kept to its end.
struct World {
    std::unique_ptr<qvxFormatWrapper> host;
    std::unique_ptr<CvxNative_regular<float, 0>> engine;
    std::unique_ptr<qvxGUISink> sink;
    wxFrame* frame = nullptr;
    std::map<std::string, qvxModulePanel*> panels;        // by kind, as inserted
    std::map<std::string, Xi_miscCoreAccess*> modules;    // their modules
};

// What a bench sets before its first measurement (at registration).
struct Config {
    std::string name = "panels_bench";   // the program's, the host's and the frame's name
    float rate = 44100.0f;               // the host's rate
    std::function<void(World&)> started;                          // once the frame is shown
    std::function<void(World&, const std::string&)> inserted;    // after panelOf inserts a kind
};
Config& config();

// The world, started at the first call; null without a display.
World* world();

// Inserts the kind last in the chain and records its module and panel (set
// up; null when none was made); the panel. An unknown kind is not recorded.
qvxModulePanel* insertPanel(World& w, const std::string& kind);

// The kind's panel, inserted at the first ask, shown alone in the frame.
qvxModulePanel* panelOf(const std::string& kind);

// The measured loops; without a display or a panel the bench reports the skip.
void BM_reflect(benchmark::State& state, std::string kind);
void BM_repaint(benchmark::State& state, std::string kind);

// Registers "<what>/<kind>", timed in microseconds.
template <class F, class... Args>
benchmark::internal::Benchmark* registerKind(const std::string& what, const std::string& kind, F f, Args&&... args)
{
    return benchmark::RegisterBenchmark((what + "/" + kind).c_str(), f, std::forward<Args>(args)...)
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace panelBenchRig
