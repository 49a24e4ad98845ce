// What the equaliser, reverb and delay panels cost on the GUI thread: one
// full repaint (every control composed anew and the panel and its controls
// painted) and one reflect, per panel, in the float engine. Needs an X
// display (run under xvfb-run) and the build's installation folder
// (registry.ini beside the program names it).
//
//   xvfb-run -a build/bin/panels_effects_bench
#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "CorvaneTrion/gui/ZtmGUI.h"
#include "CorvaneTrion/panels/registry/CvxPanelRegistry.h"
#include "primitives/qvxAudioPlugin/qvxGUISink.h"
#include "primitives/qvxBase/qvxAppPaths.h"
#include "primitives/qvxMessage/qvxPathReports.h"
#include "primitives/qvxControl/qvxControl.h"
#include "primitives/qvxHost/qvxFormatWrapper.h"
#include "primitives/qvxInput/qvxInputQueries.h"
#include "primitives/qvxModulePanel/qvxModulePanel.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/panel.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

class BenchHost : public qvxFormatWrapper {
public:
    void setParameterAutomatedBool(int32_t, bool) override {}
    void setParameterAutomatedInt(int32_t, int32_t, int32_t, int32_t) override {}
    void setParameterAutomatedFloat(int32_t, float, float, float) override {}
    std::string getHostFormatName() override { return "panels_effects_bench"; }
    void beginEdit(int32_t) override {}
    void endEdit(int32_t) override {}
};

// The rack's part in making a panel: the registry's panel, nothing else.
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

// The toolkit, one engine with its sink, and a frame the panels live in;
// made once.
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
    static char name[] = "panels_effects_bench";
    static char* argv[] = {name, nullptr};
    wxApp::SetInstance(new wxApp);
    if (!getenv("DISPLAY") || !wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return nullptr;
    wxInitAllImageHandlers();
    // The installation folder that registry.ini beside the program names.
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
    w->frame = new wxFrame(nullptr, wxID_ANY, "panels_effects_bench", wxPoint(0, 0), wxSize(780, 220));
    w->frame->Show();
    return w;
}

// The kind's panel, set up and shown alone in the frame.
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

void BM_reflect(benchmark::State& state, std::string kind)
{
    qvxModulePanel* panel = panelOf(kind);
    if (!panel) {
        state.SkipWithError("no display, or no panel");
        return;
    }
    for (auto _ : state)
        panel->reflectPresetOnGUI(true);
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

const bool g_registered = [] {
    for (const char* kind : {"eq8", "fx_02", "reverb_2", "reverb_3", "stereo_delay", "delay", "delay2"}) {
        benchmark::RegisterBenchmark((std::string("repaint/") + kind).c_str(), BM_repaint, kind)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("reflect/") + kind).c_str(), BM_reflect, kind)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace
