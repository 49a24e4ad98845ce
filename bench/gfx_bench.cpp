// The drawing paths every repaint runs: a knob face turned into its control
// (drawRotated, with and without shadow), the knob's layer blend, and text
// through glyph strips. drawText needs an X display (run under xvfb-run).
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/controls/qvxControl.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>
#include <memory>
#include <random>

namespace {

// Fills all four bytes of each pixel, from the low eight bits of successive generator values. The
// generator's sequence is fixed by the standard, so a given seed and size give the same picture on
// every run.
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

void BM_drawRotated(benchmark::State& state)
{
    const int side = int(state.range(0));
    const bool withShadow = state.range(1) != 0;
    qvxBitmap dst(side, side);
    // The face is twice the target's side, 96 by 96 for a 48 target, while overlay and shadow
    // match the target.
    auto face = noise(2 * side, 2 * side, 1), overlay = noise(side, side, 2), shadow = noise(side, side, 3);
    float angle = 0.0f;
    for (auto _ : state) {
        dst.drawRotated(face.get(), overlay.get(), withShadow ? shadow.get() : nullptr, angle, 1.0f);
        // Turns a little further on each pass, so the time is averaged over many angles instead of
        // resting on one.
        angle += 0.01f;
        benchmark::ClobberMemory();
    }
    // Counts target pixels, not the four times as many in the face: 2304 per pass at side 48, 9216
    // at 96.
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_drawRotated)->Args({48, 0})->Args({48, 1})->Args({96, 1});

void BM_blendLayers(benchmark::State& state)
{
    const int side = int(state.range(0));
    auto dst = noise(side, side, 4), a = noise(side, side, 5), b = noise(side, side, 6);
    for (auto _ : state) {
        qvxControl::blendLayers(dst, a, b, 0, 0, side, side, 0.37f, 0.8f);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_blendLayers)->Arg(48)->Arg(96);

// Tries once and remembers the outcome: -1 is untried, 0 failed, 1 started. Later calls, one per
// run of the text benchmark, return the stored answer without starting the toolkit again.
bool startToolkit()
{
    static int started = -1;
    if (started < 0) {
        // The last argument 0 keeps a value already in the environment. It must come before
        // wxEntryStart, since GTK picks its backend while initialising.
        setenv("GDK_BACKEND", "x11", 0);
        // Static, so the argument storage outlives this call, as the toolkit may go on referring
        // to it.
        static int argc = 1;
        static char name[] = "gfx_bench";
        static char* argv[] = {name, nullptr};
        // Installed before wxEntryStart, which would otherwise look for an application object of
        // its own.
        wxApp::SetInstance(new wxApp);
        // The chain stops at the first failure: without DISPLAY the toolkit is not started, and
        // CallOnInit runs after a successful start.
        started = getenv("DISPLAY") && wxEntryStart(argc, argv) && wxTheApp->CallOnInit() ? 1 : 0;
    }
    return started == 1;
}

void BM_drawText(benchmark::State& state)
{
    if (!startToolkit()) {
        state.SkipWithError("no X display");
        return;
    }
    qvxBitmap face(160, 20);
    face.m_textSize = int(state.range(0));
    face.m_textColour = wxColour(240, 200, 120);
    qvxBitmap::getGlyphStrip(face.m_textSize, false);   // built once, outside the timing
    const wxString text = "Presence 7.35 dB";
    for (auto _ : state) {
        face.drawText(text, 2, 2, 1.0f);
        benchmark::ClobberMemory();
    }
    // Items are characters, 16 per pass for this text, spaces included.
    state.SetItemsProcessed(state.iterations() * int64_t(text.length()));
}
BENCHMARK(BM_drawText)->Arg(11)->Arg(14);

}  // namespace
