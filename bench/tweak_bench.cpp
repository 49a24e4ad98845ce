// The tweak dialog's costs: composing a board of a preamp's size, a hover
// repaint (outline and text over the composed board), opening a page (built,
// filled and destroyed, not shown), and what the engine lock adds to each
// live edit: a generic filter's frequency push and a signal I/O applyParams,
// locked through a module of a real engine against the bare call.
// Needs an X display (run under xvfb-run) and the build's skins.
#include "bench/benchToolkit.h"

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "engine/core/Xi_miscCoreAccess.h"
#include "base/core/qvxAppPaths.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "engine/wrapper/qvxFormatWrapper.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcTubeParams.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "gui/tweak/qvxTweakDialog.h"
#include "gui/tweak/qvxTweakPages.h"
#include "bench/qvxSilentHost.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>
#include <memory>

namespace {

bool startToolkit()
{
    return qvxBenchToolkit("tweak_bench");
}

// A board like a preamp's: eleven tube stages in nine columns.
struct Board {
    Board() : dialog(nullptr, wxID_ANY, "Module Tweak GUI")
    {
        for (int i = 0; i < 11; ++i) {
            qvxcTubeTypes::loadTubeType(i % 3 == 0 ? 8 : 1, &tubes[i]);
            dialog.addTubeStage<float, 0>(&tubes[i], "Triode", nullptr, 0, 0);
            if (i != 1 && i != 8)
                dialog.m_column += 1;
        }
        dialog.Show();
        dialog.board();
    }
    qvxcTubeParams tubes[11]{};
    tweakModuleDialog dialog;
};

void BM_boardComposition(benchmark::State& state)
{
    if (!startToolkit()) {
        state.SkipWithError("no X display");
        return;
    }
    Board b;
    for (auto _ : state) {
        b.dialog.m_pBoard.reset();
        benchmark::DoNotOptimize(b.dialog.board());
    }
}
BENCHMARK(BM_boardComposition)->Unit(benchmark::kMicrosecond);

void BM_hoverRepaint(benchmark::State& state)
{
    if (!startToolkit()) {
        state.SkipWithError("no X display");
        return;
    }
    Board b;
    int k = 0;
    for (auto _ : state) {
        b.dialog.m_hover = 5 + (k++ % 2);
        b.dialog.Refresh(false);
        b.dialog.Update();
    }
}
BENCHMARK(BM_hoverRepaint)->Unit(benchmark::kMicrosecond);

void BM_pageOpen(benchmark::State& state)
{
    if (!startToolkit()) {
        state.SkipWithError("no X display");
        return;
    }
    qvxcGenfilterSettings s{1000.0f, 3.0f, 0.7f, 0.0f, 1, {}};
    qvxcGenfilter<float, 0> filters[2];
    for (auto _ : state) {
        auto* page = new TweakModuleGenfilter(nullptr, wxID_ANY, "Tweak");
        page->setStruct(&s, filters, 2, 0x20002);
        page->Destroy();
        wxTheApp->ProcessIdle();
    }
}
BENCHMARK(BM_pageOpen)->Unit(benchmark::kMicrosecond);

// A module of a real engine, whose lock the pages take.
struct LockedModule {
    LockedModule() : engine(&host)
    {
        engine.LoadModuleCoreCategories();
        engine.LoadModuleCoreList();
        engine.insertModuleLast(engine.findModuleCore("utl_tonestack"));
        lock.setModule(engine.getModuleCount() > 0 ? engine.getChain()[0] : nullptr);
    }
    qvxSilentHost host{"tweak_bench"};
    CvxNative_regular<float, 0> engine;
    qvxTweakLock lock;
};

// range(0): 1 takes the module's lock around the call, 0 makes the bare call.
void BM_genfilterPush(benchmark::State& state)
{
    LockedModule m;
    qvxcGenfilter<float, 0> filter;
    float f = 1000.0f;
    for (auto _ : state) {
        f = f > 5000.0f ? 1000.0f : f + 1.0f;
        if (state.range(0)) {
            qvxTweakLock::Hold hold(m.lock);
            filter.setFrequency(f);
        } else {
            filter.setFrequency(f);
        }
    }
}
BENCHMARK(BM_genfilterPush)->Arg(0)->Arg(1);

void BM_applyParams(benchmark::State& state)
{
    LockedModule m;
    qvxcSignalIO<float, 0> io;
    qvxcSignalIOParams p{};
    qvxcSignalIO<float, 0>::loadDefaults(&p);
    io.setup(44100.0f, &p);
    for (auto _ : state) {
        p.inputShaping[0].frequency = p.inputShaping[0].frequency > 5000.0f ? 100.0f : p.inputShaping[0].frequency + 1.0f;
        if (state.range(0)) {
            qvxTweakLock::Hold hold(m.lock);
            io.applyParams(&p);
        } else {
            io.applyParams(&p);
        }
    }
}
BENCHMARK(BM_applyParams)->Arg(0)->Arg(1);

}  // namespace
