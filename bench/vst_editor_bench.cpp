// How long the editor takes from the host's effEditOpen until the rack is on
// the screen, in the host's window: the open call itself, the rack's build
// and the first paint, read back from the X server (the host runs its events
// through effEditIdle, as most do). Needs an X display; run it as
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bin/vst_editor_bench
// The plug-in is the build's (its registry file names the build's data
// folder). Reported in milliseconds of wall time per open.
#include <benchmark/benchmark.h>

#include <chrono>

#include "tests/CorvaneVst/x11HostSession.h"

namespace {

constexpr unsigned long kFill = 0xff00ff;

void editorOpenToPaint(benchmark::State& state)
{
    x11host::Session s(QVX_VST_LIBRARY, x11host::Loop::Idle);
    if (!s.error().empty() || !s.hasEditor()) {
        state.SkipWithError("no editor (no X display?)");
        return;
    }
    const ERect r = s.rect();
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (!s.makeWindow(10, 10, w, h, kFill)) {
        state.SkipWithError("no X display");
        return;
    }
    for (auto _ : state) {
        // Closed, and the host's fill on the screen again, before the clock starts.
        s.closeEditor();
        s.pumpUntil([&] { return x11host::Session::countOther(s.grab(0, 0, w, h), kFill) == 0; }, 10000);
        const auto start = std::chrono::steady_clock::now();
        s.openEditor();
        const bool painted = s.pumpUntil(
            [&] { return x11host::Session::countOther(s.grab(0, 0, w, h), kFill) > size_t(w) * size_t(h) * 9 / 10; },
            30000);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!painted) {
            state.SkipWithError("the rack never showed");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(editorOpenToPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
