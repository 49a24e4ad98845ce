// What the stomp-box, chorus, dynamics and tool panels cost on the GUI
// thread: one full repaint (every control composed anew, the panel and its
// controls painted) per panel, and one meter tick of the simple compressor's
// and the noise gate's panels (the module's readings through the locked
// getters, the meters set and repainted at once), in the float engine with
// the module prepared. Needs an X display (run under xvfb-run) and the
// build's installation folder (registry.ini beside the program names it).
#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "CorvaneTrion/gui/ZtmGUI.h"
#include "CorvaneTrion/panels/pedals/compressor_simple_gui.h"
#include "CorvaneTrion/panels/pedals/fx_noisegate_gui.h"
#include "CorvaneTrion/panels/registry/CvxPanelRegistry.h"
#include "primitives/qvxAudioPlugin/qvxGUISink.h"
#include "primitives/qvxBase/qvxAppPaths.h"
#include "primitives/qvxMessage/qvxPathReports.h"
#include "primitives/qvxControl/qvxControl.h"
#include "primitives/qvxHost/qvxFormatWrapper.h"
#include "primitives/qvxInput/qvxInputQueries.h"
#include "primitives/qvxModulePanel/qvxModulePanel.h"
#include "primitives/qvxProgressBar/qvxSimpleProgress.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class BenchHost : public qvxFormatWrapper {
public:
    void setParameterAutomatedBool(int32_t, bool) override {}
    void setParameterAutomatedInt(int32_t, int32_t, int32_t, int32_t) override {}
    void setParameterAutomatedFloat(int32_t, float, float, float) override {}
    std::string getHostFormatName() override { return "panels_pedals_bench"; }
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

const char* const kKinds[] = {"utl_tube",      "utl_tonestack", "ped_qvs01", "ped_qvs03",
                              "ped_qvs04",     "ped_screamer",  "ped_guvnor", "treblebooster",
                              "chorus",        "compressor_simple", "fx_noisegate"};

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
    static char name[] = "panels_pedals_bench";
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
    w->frame = new wxFrame(nullptr, wxID_ANY, "panels_pedals_bench", wxPoint(0, 0), wxSize(780, 220));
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
        // Half a second of a loud sine through the chain, so meters have a reading.
        std::vector<float> l(512), r(512);
        float* io[2] = {l.data(), r.data()};
        for (int b = 0; b < 44; ++b) {
            for (int i = 0; i < 512; ++i)
                l[size_t(i)] = r[size_t(i)] = 0.5f * std::sin(0.0628f * float(b * 512 + i));
            w->engine->processHostBlock(io, io, 512);
        }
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

// One tick as the timer gives it; the meters are made dirty first, so each
// tick composes and paints them as a changing reading would.
template <class P>
void BM_tick(benchmark::State& state, std::string kind)
{
    auto* panel = dynamic_cast<P*>(panelOf(kind));
    if (!panel) {
        state.SkipWithError("no display, or no panel");
        return;
    }
    wxTimer timer;
    wxTimerEvent tick(timer);
    for (auto _ : state) {
        for (wxWindow* child : panel->GetChildren())
            if (auto* meter = dynamic_cast<qvxSimpleProgress*>(child)) {
                meter->m_dirty = true;
                meter->Refresh(false);
            }
        panel->OnTimerMeters(tick);
    }
}

const bool g_registered = [] {
    for (const char* kind : kKinds)
        benchmark::RegisterBenchmark((std::string("repaint/") + kind).c_str(), BM_repaint, std::string(kind))
            ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("tick/compressor_simple", BM_tick<compressor_simple_gui>,
                                 std::string("compressor_simple"))
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("tick/fx_noisegate", BM_tick<fx_noisegate_gui>, std::string("fx_noisegate"))
        ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
