// What the dynamics and modulation panels cost on the GUI thread: one full
// repaint (every control composed anew and the panel and its controls
// painted) per panel, and for the compressors and the limiter one tick of
// the gain-reduction meter (the reading taken through the locked getter,
// the meter set and painted at once), in the float engine while no audio
// holds the lock. Needs an X display (run under xvfb-run) and the build's
// installation folder (registry.ini beside the program names it).
#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "CorvaneTrion/gui/ZtmGUI.h"
#include "CorvaneTrion/panels/effects/qvxGainMeterPanel.h"
#include "CorvaneTrion/panels/registry/CvxPanelRegistry.h"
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
#include <wx/timer.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

const char* const kKinds[] = {"compressor2", "compressor_tube", "limiter", "wah", "fx_tremolo",
                              "vibrato", "flanger", "fx_03", "fx_auto_swell", "fx_octapus"};
const char* const kMeterKinds[] = {"compressor2", "compressor_tube", "limiter"};

class BenchHost : public qvxFormatWrapper {
public:
    void setParameterAutomatedBool(int32_t, bool) override {}
    void setParameterAutomatedInt(int32_t, int32_t, int32_t, int32_t) override {}
    void setParameterAutomatedFloat(int32_t, float, float, float) override {}
    std::string getHostFormatName() override { return "panels_dynamics_bench"; }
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

struct World {
    BenchHost host;
    std::unique_ptr<CvxNative_regular<float, 0>> engine;
    std::unique_ptr<Sink> sink;
    wxFrame* frame = nullptr;
    std::map<std::string, qvxModulePanel*> panels;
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
    static char name[] = "panels_dynamics_bench";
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
    w->engine->setExternalSampleRate(44100.0f);
    w->engine->setChannels(2);
    w->engine->prepareProcessing();
    w->sink = std::make_unique<Sink>(w->engine.get());
    g_sink = w->sink.get();
    qvxSetMainPanelMaker(&makeSink);
    w->engine->createGUI(nullptr);
    w->frame = new wxFrame(nullptr, wxID_ANY, "panels_dynamics_bench", wxPoint(0, 0), wxSize(780, 220));
    w->frame->Show();
    return w;
}

qvxModulePanel* panelOf(const std::string& kind)
{
    World* w = world();
    if (!w)
        return nullptr;
    auto found = w->panels.find(kind);
    if (found == w->panels.end()) {
        const int32_t k = w->engine->findModuleCore(kind.c_str());
        if (k < 0)
            return nullptr;
        w->engine->insertModuleLast(k);
        const int32_t index = w->engine->getModuleCount() - 1;
        qvxModulePanel* panel = w->engine->getGUI(index, w->frame, nullptr);
        if (panel)
            panel->setUpPanel();
        found = w->panels.emplace(kind, panel).first;
    }
    for (auto& [name, p] : w->panels)
        if (p)
            p->Show(name == kind);
    wxTheApp->Yield(true);
    return found->second;
}

void BM_repaint(benchmark::State& state, std::string kind)
{
    qvxModulePanel* panel = panelOf(kind);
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

// One tick as the timer runs it. The module at rest reads 0; the meter is set
// full before each tick, so every tick changes it and paints it.
void BM_meterTick(benchmark::State& state, std::string kind)
{
    auto* panel = dynamic_cast<qvxGainMeterPanel*>(panelOf(kind));
    if (!panel || !panel->meter()) {
        state.SkipWithError("no display, or no meter");
        return;
    }
    // The panel's own timer stays out of the measurement.
    panel->meterTimer()->Stop();
    wxTimerEvent tick(*panel->meterTimer());
    for (auto _ : state) {
        state.PauseTiming();
        panel->meter()->setValue(1.0f);
        state.ResumeTiming();
        panel->OnTimerMeter(tick);
        panel->meterTimer()->Stop();
    }
}

const bool g_registered = [] {
    for (const char* kind : kKinds)
        benchmark::RegisterBenchmark((std::string("repaint/") + kind).c_str(), BM_repaint, std::string(kind))
            ->Unit(benchmark::kMicrosecond);
    for (const char* kind : kMeterKinds)
        benchmark::RegisterBenchmark((std::string("meter_tick/") + kind).c_str(), BM_meterTick, std::string(kind))
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
