// What the tool panels' read-outs cost on the GUI thread while a host thread
// plays a 110 Hz sine through the float engine at stream pace (48 kHz,
// blocks of 256): one display tick of each tuner, one analyser tick with its
// spectrum, one full repaint of each tool panel, and the longest time a tick
// holds the engine lock (the analyser's copy of 4096 samples, a tuner's
// reading), taken once the lock is held so the wait for a block is left
// out. Needs an X display (run under xvfb-run) and the build's installation
// folder (registry.ini beside the program names it).
#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "CorvaneTrion/gui/ZtmGUI.h"
#include "CorvaneTrion/panels/registry/CvxPanelRegistry.h"
#include "CorvaneTrion/panels/tools/utl_fanalyzer_gui.h"
#include "CorvaneTrion/panels/tools/utl_levels_gui.h"
#include "CorvaneTrion/panels/tools/utl_multi_tuner_gui.h"
#include "CorvaneTrion/panels/tools/utl_tuner_gui.h"
#include "primitives/qvxAudioPlugin/Xi_miscCoreAccess.h"
#include "primitives/qvxAudioPlugin/qvxGUISink.h"
#include "primitives/qvxBase/qvxAppPaths.h"
#include "primitives/qvxControl/qvxControl.h"
#include "primitives/qvxHost/qvxFormatWrapper.h"
#include "primitives/qvxInput/qvxInputQueries.h"
#include "primitives/qvxMessage/qvxPathReports.h"
#include "primitives/qvxModulePanel/qvxModulePanel.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

class BenchHost : public qvxFormatWrapper {
public:
    void setParameterAutomatedBool(int32_t, bool) override {}
    void setParameterAutomatedInt(int32_t, int32_t, int32_t, int32_t) override {}
    void setParameterAutomatedFloat(int32_t, float, float, float) override {}
    std::string getHostFormatName() override { return "panels_tools_bench"; }
    void beginEdit(int32_t) override {}
    void endEdit(int32_t) override {}
};

class Sink : public qvxGUISink {
public:
    explicit Sink(Xi_miscNativeAccess* engine) : m_pEngine(engine) {}
    void refreshModuleConfiguration(bool) override {}
    void OnRefreshGUI() override {}
    void OnNotify(int32_t) override {}
    int32_t getGUIValue() override { return 0; }
    void reflectChainHeader(bool) override {}
    void postLoadDefaultCabinet(Xi_miscCoreAccess*, const std::string&) override {}
    qvxModulePanel* createModulePanel(Xi_miscCoreAccess* module, wxWindow* parent, void*) override
    {
        return CvxMakeModulePanel(module, m_pEngine, parent, wxPoint(0, 0));
    }
    void reflectPresetOnGUI(qvxModulePanel*, bool) override {}
    void destroyModulePanel(qvxModulePanel* panel) override { delete panel; }
    void destroyMainPanel() override {}
    Xi_miscNativeAccess* m_pEngine;
};

Sink* g_sink = nullptr;
qvxGUISink* makeSink(Xi_miscNativeAccess*, wxWindow*)
{
    return g_sink;
}
bool noCtrl()
{
    return false;
}

struct Panel {
    qvxModulePanel* panel = nullptr;
    Xi_miscCoreAccess* module = nullptr;
};

// The toolkit, the engine with every tool in its chain, the host thread.
struct World {
    BenchHost host;
    std::unique_ptr<CvxNative_regular<float, 0>> engine;
    std::unique_ptr<Sink> sink;
    wxFrame* frame = nullptr;
    std::map<std::string, Panel> panels;
    std::atomic<bool> stop{false};
    std::thread audio;

    ~World()
    {
        stop = true;
        if (audio.joinable())
            audio.join();
    }
    void play()
    {
        std::vector<float> l(kBlock), r(kBlock);
        float* io[2] = {l.data(), r.data()};
        int64_t n = 0;
        auto next = std::chrono::steady_clock::now();
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(kBlock / kRate));
        while (!stop.load()) {
            for (int k = 0; k < kBlock; ++k, ++n)
                l[size_t(k)] = r[size_t(k)] = float(0.5 * std::sin(2.0 * M_PI * 110.0 / kRate * double(n)));
            engine->processHostBlock(io, io, kBlock);
            next += period;
            const auto now = std::chrono::steady_clock::now();
            if (next < now)
                next = now;
            std::this_thread::sleep_until(next);
        }
    }
};

World* world()
{
    static World* w = nullptr;
    static bool tried = false;
    if (tried)
        return w;
    tried = true;
    setenv("GDK_BACKEND", "x11", 0);
    static int argc = 1;
    static char name[] = "panels_tools_bench";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    if (!getenv("DISPLAY") || !wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return nullptr;
    wxInitAllImageHandlers();
    qvxInitModulePaths();
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    ZtmGUI::registerXmlHandlers();
    qvxSetCtrlQuery(&noCtrl);
    w = new World;
    w->engine = std::make_unique<CvxNative_regular<float, 0>>(&w->host);
    w->engine->LoadModuleCoreCategories();
    w->engine->LoadModuleCoreList();
    w->engine->setExternalSampleRate(float(kRate));
    w->engine->setChannels(2);
    w->engine->prepareProcessing();
    w->sink = std::make_unique<Sink>(w->engine.get());
    g_sink = w->sink.get();
    qvxSetMainPanelMaker(&makeSink);
    w->engine->createGUI(nullptr);
    w->frame = new wxFrame(nullptr, wxID_ANY, "panels_tools_bench", wxPoint(0, 0), wxSize(780, 220));
    w->frame->Show();
    for (const char* kind : {"utl_tuner", "utl_multi_tuner", "utl_levels", "utl_stereo_levels", "utl_fanalyzer"}) {
        const int32_t k = w->engine->findModuleCore(kind);
        if (k < 0)
            continue;
        w->engine->insertModuleLast(k);
        const int32_t index = w->engine->getModuleCount() - 1;
        Panel p;
        p.module = w->engine->getChain()[size_t(index)];
        p.panel = w->engine->getGUI(index, w->frame, nullptr);
        if (p.panel)
            p.panel->setUpPanel();
        w->panels[kind] = p;
    }
    World* playing = w;
    w->audio = std::thread([playing] { playing->play(); });
    // Two seconds of the tone with the panels ticking: the read-outs settle.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until)
        wxTheApp->Yield(true);
    return w;
}

Panel shown(const std::string& kind)
{
    World* w = world();
    if (!w || !w->panels.count(kind))
        return {};
    for (auto& [name, p] : w->panels)
        if (p.panel)
            p.panel->Show(name == kind);
    wxTheApp->Yield(true);
    return w->panels[kind];
}

template <class P>
P* quiet(const std::string& kind)
{
    auto* p = dynamic_cast<P*>(shown(kind).panel);
    // The bench runs the ticks itself.
    if (p && p->m_pTimer)
        p->m_pTimer->Stop();
    return p;
}

void BM_tunerTick(benchmark::State& state)
{
    auto* p = quiet<utl_tuner_gui>("utl_tuner");
    if (!p) {
        state.SkipWithError("no display, or no panel");
        return;
    }
    for (auto _ : state) {
        p->displayTick();
        p->m_pTimer->Stop();
    }
}

void BM_multiTunerTick(benchmark::State& state)
{
    auto* p = quiet<utl_multi_tuner_gui>("utl_multi_tuner");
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

void BM_repaint(benchmark::State& state, std::string kind)
{
    qvxModulePanel* panel = shown(kind).panel;
    if (!panel) {
        state.SkipWithError("no display, or no panel");
        return;
    }
    for (auto _ : state) {
        for (wxWindow* child : panel->GetChildren()) {
            if (auto* control = dynamic_cast<qvxControl*>(child))
                control->m_dirty = true;
            child->Refresh(false);
        }
        panel->Refresh(false);
        panel->Update();
        for (wxWindow* child : panel->GetChildren())
            child->Update();
    }
}

// How long one locked step of a tick keeps the audio thread out: timed from
// the moment the lock is held; the longest and the mean, in µs.
template <class Step>
void holdTimes(benchmark::State& state, const std::string& kind, Step step)
{
    World* w = world();
    Panel p = shown(kind);
    if (!w || !p.module) {
        state.SkipWithError("no display, or no module");
        return;
    }
    double longest = 0, total = 0;
    int64_t n = 0;
    for (auto _ : state) {
        std::unique_lock<std::recursive_mutex> hold(*w->engine->getLock());
        const auto t0 = std::chrono::steady_clock::now();
        step(p.module);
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
    benchmark::RegisterBenchmark("tick/utl_tuner", BM_tunerTick)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("tick/utl_multi_tuner", BM_multiTunerTick)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("tick/utl_stereo_levels", BM_levelsTick)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("tick/utl_fanalyzer", BM_analyserTick)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("spectrum/utl_fanalyzer", BM_analyserSpectrum)->Unit(benchmark::kMicrosecond);
    for (const char* kind : {"utl_tuner", "utl_multi_tuner", "utl_levels", "utl_stereo_levels", "utl_fanalyzer"})
        benchmark::RegisterBenchmark((std::string("repaint/") + kind).c_str(), BM_repaint, std::string(kind))
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("lockhold/utl_fanalyzer", BM_analyserHold)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("lockhold/utl_tuner", BM_tunerHold)->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
