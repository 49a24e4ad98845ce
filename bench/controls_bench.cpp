// What one frame of a moving knob costs: the knob's six-layer composition
// and the film strip's decoration plus two-frame cross-fade, each into a
// buffer that already holds the background. Needs an X display for the
// toolkit's windows (run under xvfb-run).
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/controls/qvxFilmStripKnob.h"
#include "widgets/bitmaps/qvxInputQueries.h"
#include "widgets/controls/qvxKnob.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <cstdlib>
#include <memory>
#include <random>

namespace {

// Fills all four bytes of each pixel from a generator seeded by the caller, so the same size and
// seed give the same picture in every run.
std::shared_ptr<qvxBitmap> noise(int w, int h, uint32_t seed)
{
    auto b = std::make_shared<qvxBitmap>(w, h);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k)
                b->pixel(x, y)[k] = uint8_t(rng());
    return b;
}

bool noCtrl() { return false; }

// Starts the toolkit once and hands both benchmarks the same parent window. The result is null
// when there is no display or the toolkit fails to start, so callers must test it.
wxFrame* frame()
{
    static wxFrame* f = nullptr;
    if (!f) {
        // The final 0 keeps a GDK_BACKEND that the environment already sets.
        setenv("GDK_BACKEND", "x11", 0);
        // Static because the application object keeps using the argument array after this call
        // returns.
        static int argc = 1;
        static char name[] = "controls_bench";
        static char* argv[] = {name, nullptr};
        wxApp::SetInstance(new wxApp);
        // The order matters: without DISPLAY the test stops before the toolkit tries to open one.
        if (getenv("DISPLAY") && wxEntryStart(argc, argv) && wxTheApp->CallOnInit())
            f = new wxFrame(nullptr, wxID_ANY, "bench");
        qvxSetCtrlQuery(&noCtrl);
    }
    return f;
}

void BM_knobCompose(benchmark::State& state)
{
    if (!frame()) {
        state.SkipWithError("no X display");
        // SkipWithError only marks the run as failed; the return is what keeps the null parent
        // from being used.
        return;
    }
    const int side = int(state.range(0));
    auto* knob = new qvxKnob(frame(), wxID_ANY, wxPoint(0, 0), wxSize(side, side));
    knob->setMin(0);
    knob->setMax(1);
    knob->fLog = 3;
    knob->m_pBack = noise(side, side, 1);
    knob->m_pRotate = noise(2 * side, 2 * side, 2);
    knob->m_pOverlay = noise(side, side, 3);
    knob->m_pRotateShadow = noise(side, side, 4);
    knob->m_pHandleMin = noise(side / 4, side / 4, 5);
    knob->m_pHandleMax = noise(side / 4, side / 4, 6);
    knob->m_controlWidth = knob->m_controlHeight = side;
    knob->m_pComposed = noise(side, side, 7);
    float v = 0.0f;
    for (auto _ : state) {
        knob->fValue = v;
        knob->OnDoComposeBitmap();
        // The value moves on after each composition, so consecutive iterations never draw the same
        // position.
        v = v < 1.0f ? v + 0.01f : 0.0f;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    knob->Destroy();
}
BENCHMARK(BM_knobCompose)->Arg(48)->Arg(96);

void BM_filmStripCompose(benchmark::State& state)
{
    if (!frame()) {
        state.SkipWithError("no X display");
        return;
    }
    const int side = int(state.range(0));
    auto* strip = new qvxFilmStripControl(frame(), wxID_ANY, wxPoint(0, 0), wxSize(side, side));
    strip->setMin(0);
    strip->setMax(1);
    // The frames lie one below the other: at side 48 the bitmap is 48 by 4848. The strip gets only
    // a raw pointer, so this shared_ptr must live until the loop is done.
    auto frames = noise(side, 101 * side, 8);
    strip->m_pFilmStrip = frames.get();
    strip->m_frameCount = 101;
    strip->m_pDecoration = noise(side, side, 9);
    strip->m_labelDirty = false;
    strip->m_moved = false;
    strip->m_pComposed = noise(side, side, 10);
    float v = 0.0f;
    for (auto _ : state) {
        strip->fValue = v;
        strip->OnDoComposeBitmap();
        // 101 frames leave 100 gaps across the range 0 to 1, so a step of 0.0037 is 0.37 of a gap
        // and most values fall between two frames.
        v = v < 1.0f ? v + 0.0037f : 0.0f;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    strip->m_pFilmStrip = nullptr;   // not from the shared table
    strip->Destroy();
}
BENCHMARK(BM_filmStripCompose)->Arg(48)->Arg(96);

}  // namespace
