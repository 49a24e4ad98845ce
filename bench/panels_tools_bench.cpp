// What the tool panels' read-outs cost on the GUI thread while a host thread
// plays a 110 Hz sine through the float engine at stream pace (48 kHz,
// blocks of 256): one display tick of each tuner, one analyser tick with its
// spectrum, one full repaint of each tool panel, and the longest time a tick
// holds the engine lock (the analyser's copy of 4096 samples, a tuner's
// reading), taken once the lock is held so the wait for a block is left
// out. Needs an X display (run under xvfb-run) and the build's installation
// folder (registry.ini beside the program names it).
#include "bench/panelBenchRig.h"

#include "CorvaneTrionGui/panels/tools/utl_fanalyzer_gui.h"
#include "CorvaneTrionGui/panels/tools/utl_levels_gui.h"
#include "CorvaneTrionGui/panels/tools/utl_multi_tuner_gui.h"
#include "CorvaneTrionGui/panels/tools/utl_tuner_gui.h"

#include <wx/app.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace panelBenchRig;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

const char* const kKinds[] = {"utl_tuner", "utl_multi_tuner", "utl_levels", "utl_stereo_levels", "utl_fanalyzer"};

// The host thread: the tone in blocks at stream pace, to the program's end.
void play(World& w)
{
    std::vector<float> l(kBlock), r(kBlock);
    float* io[2] = {l.data(), r.data()};
    int64_t n = 0;
    auto next = std::chrono::steady_clock::now();
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(kBlock / kRate));
    for (;;) {
        for (int k = 0; k < kBlock; ++k, ++n)
            l[size_t(k)] = r[size_t(k)] = float(0.5 * std::sin(2.0 * M_PI * 110.0 / kRate * double(n)));
        w.engine->processHostBlock(io, io, kBlock);
        next += period;
        const auto now = std::chrono::steady_clock::now();
        if (next < now)
            next = now;
        std::this_thread::sleep_until(next);
    }
}

// Every tool in the chain, the host thread playing.
void startTools(World& w)
{
    for (const char* kind : kKinds)
        insertPanel(w, kind);
    std::thread([&w] { play(w); }).detach();
    // Two seconds of the tone with the panels ticking: the read-outs settle.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until)
        wxTheApp->Yield(true);
}

template <class P>
P* quiet(const std::string& kind)
{
    auto* p = dynamic_cast<P*>(panelOf(kind));
    // The bench runs the ticks itself.
    if (p && p->m_pTimer)
        p->m_pTimer->Stop();
    return p;
}

// A tuner's display tick, its own timer kept stopped.
template <class P>
void BM_tunerTick(benchmark::State& state, std::string kind)
{
    auto* p = quiet<P>(kind);
    if (!p) {
        state.SkipWithError("no display, or no panel");
        return;
    }
    for (auto _ : state) {
        p->displayTick();
        p->m_pTimer->Stop();
    }
}

void BM_levelsTick(benchmark::State& state)
{
    auto* p = quiet<qvxLevelsPanel>("utl_stereo_levels");
    if (!p) {
        state.SkipWithError("no display, or no panel");
        return;
    }
    for (auto _ : state)
        p->levelsTick();
}

// A tick that computes: the countdown due, the spectrum and the graph's curve.
void BM_analyserTick(benchmark::State& state)
{
    auto* p = quiet<utl_fanalyzer_gui>("utl_fanalyzer");
    if (!p) {
        state.SkipWithError("no display, or no panel");
        return;
    }
    for (auto _ : state) {
        p->m_iCountdown = 1;
        p->spectrumTick();
    }
}

void BM_analyserSpectrum(benchmark::State& state)
{
    auto* p = quiet<utl_fanalyzer_gui>("utl_fanalyzer");
    if (!p) {
        state.SkipWithError("no display, or no panel");
        return;
    }
    for (auto _ : state)
        p->computeSpectrum();
}

// How long one locked step of a tick keeps the audio thread out: timed from
// the moment the lock is held; the longest and the mean, in µs.
template <class Step>
void holdTimes(benchmark::State& state, const std::string& kind, Step step)
{
    panelOf(kind);
    World* w = world();
    Xi_miscCoreAccess* module = w && w->modules.count(kind) ? w->modules[kind] : nullptr;
    if (!module) {
        state.SkipWithError("no display, or no module");
        return;
    }
    double longest = 0, total = 0;
    int64_t n = 0;
    for (auto _ : state) {
        std::unique_lock<std::recursive_mutex> hold(*w->engine->getLock());
        const auto t0 = std::chrono::steady_clock::now();
        step(module);
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        hold.unlock();
        longest = std::max(longest, us);
        total += us;
        ++n;
    }
    state.counters["longest_hold_us"] = longest;
    state.counters["mean_hold_us"] = n ? total / double(n) : 0.0;
}

void BM_analyserHold(benchmark::State& state)
{
    std::vector<float> samples(4104);
    holdTimes(state, "utl_fanalyzer",
              [&](Xi_miscCoreAccess* m) { m->getParameterArrayLocked(135, samples.data(), 4096); });
}

void BM_tunerHold(benchmark::State& state)
{
    // The longest of a tuner tick's locked steps: a note's name (251, then 252).
    holdTimes(state, "utl_tuner", [](Xi_miscCoreAccess* m) {
        std::string name;
        m->setParameterInt(251, 24);
        m->getParameterTextLocked(252, &name);
        benchmark::DoNotOptimize(name);
    });
}

const bool g_registered = [] {
    config().name = "panels_tools_bench";
    config().rate = float(kRate);
    config().started = &startTools;
    registerKind("tick", "utl_tuner", BM_tunerTick<utl_tuner_gui>, std::string("utl_tuner"));
    registerKind("tick", "utl_multi_tuner", BM_tunerTick<utl_multi_tuner_gui>, std::string("utl_multi_tuner"));
    registerKind("tick", "utl_stereo_levels", BM_levelsTick);
    registerKind("tick", "utl_fanalyzer", BM_analyserTick);
    registerKind("spectrum", "utl_fanalyzer", BM_analyserSpectrum);
    for (const char* kind : kKinds)
        registerKind("repaint", kind, BM_repaint, std::string(kind));
    registerKind("lockhold", "utl_fanalyzer", BM_analyserHold);
    registerKind("lockhold", "utl_tuner", BM_tunerHold);
    return true;
}();

}  // namespace
