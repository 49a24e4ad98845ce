/*
 * Starts wxWidgets, an engine and a frame once per program, then gives each bench the panel it
 * measures. A bench fills config() while it registers; the first panelOf() call in a measurement
 * reaches world(), which runs start() and so reads the name and rate. panelOf() inserts a kind on
 * its first request, and later loops reuse the recorded panel. g_sink carries the sink to the
 * factory callback, so it is set before createGUI().
 */
#include "bench/panelBenchRig.h"
#include "gui/modulepanel/qvxGuiHandles.h"

#include "CorvaneTrionGui/main/ZtmGUI.h"
#include "CorvaneTrionGui/registry/CvxPanelRegistry.h"
#include "base/core/qvxAppPaths.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/bitmaps/qvxInputQueries.h"
#include "base/message/qvxPathReports.h"

#include <wx/app.h>
#include <wx/init.h>

#include <cstdlib>

namespace panelBenchRig {

namespace {

class BenchHost : public qvxFormatWrapper {
public:
    explicit BenchHost(std::string name) : m_name(std::move(name)) {}
    void setParameterAutomatedBool(int32_t, bool) override {}
    void setParameterAutomatedInt(int32_t, int32_t, int32_t, int32_t) override {}
    void setParameterAutomatedFloat(int32_t, float, float, float) override {}
    std::string getHostFormatName() override { return m_name; }
    void beginEdit(int32_t) override {}
    void endEdit(int32_t) override {}
    std::string m_name;   // the bench's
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
    qvxPanelHandle createModulePanel(Xi_miscCoreAccess* module, qvxWindowHandle parent, void*) override
    {
        return qvxPanelHandleOf(CvxMakeModulePanel(module, m_pEngine, qvxWindowOf(parent), wxPoint(0, 0)));
    }
    void reflectPresetOnGUI(qvxPanelHandle, bool) override {}
    void destroyModulePanel(qvxPanelHandle panel) override { delete qvxPanelOf(panel); }
    void destroyMainPanel() override {}
    Xi_miscNativeAccess* m_pEngine;   // not owned
};

// The maker is a plain function pointer and can capture nothing, so the sink reaches it through
// this global; World::sink keeps ownership.
qvxGUISink* g_sink = nullptr;
qvxGUISink* makeSink(Xi_miscNativeAccess*, qvxWindowHandle)
{
    return g_sink;
}

bool noCtrl()
{
    return false;
}

World* start()
{
    const Config& c = config();
    // The final 0 keeps a GDK_BACKEND already in the environment; GTK reads it when it opens the
    // display, so this precedes wxEntryStart.
    setenv("GDK_BACKEND", "x11", 0);
    // Static because the toolkit may keep using argc and argv after start() returns.
    static int argc = 1;
    static std::string name = c.name;
    static char* argv[] = {name.data(), nullptr};
    wxApp::SetInstance(new wxApp);
    // DISPLAY is tested first, so without it the toolkit is never started.
    if (!getenv("DISPLAY") || !wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return nullptr;
    wxInitAllImageHandlers();
    // The installation folder that registry.ini beside the program names.
    qvxInitModulePaths();
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    ZtmGUI::registerXmlHandlers();
    qvxSetCtrlQuery(&noCtrl);
    auto* w = new World;
    w->host = std::make_unique<BenchHost>(c.name);
    w->engine = std::make_unique<CvxNative_regular<float, 0>>(w->host.get());
    w->engine->LoadModuleCoreCategories();
    w->engine->LoadModuleCoreList();
    w->engine->setExternalSampleRate(c.rate);
    w->engine->setChannels(2);
    w->engine->prepareProcessing();
    w->sink = std::make_unique<Sink>(w->engine.get());
    g_sink = w->sink.get();
    qvxSetMainPanelMaker(&makeSink);
    w->engine->createGUI(nullptr);
    w->frame = new wxFrame(nullptr, wxID_ANY, c.name, wxPoint(0, 0), wxSize(780, 220));
    w->frame->Show();
    // This hook runs while world()'s static is still being initialised, so it must use the World
    // passed in: calling world() or panelOf() here would re-enter that initialisation.
    if (c.started)
        c.started(*w);
    return w;
}

}  // namespace

Config& config()
{
    // Built on first use, so benches can fill it from their own static initialisers whatever the
    // link order.
    static Config c;
    return c;
}

World* world()
{
    // A null result is kept too: a failed start is not retried.
    static World* w = start();
    return w;
}

qvxModulePanel* insertPanel(World& w, const std::string& kind)
{
    const int32_t k = w.engine->findModuleCore(kind.c_str());
    if (k < 0)
        return nullptr;
    w.engine->insertModuleLast(k);
    // The new module is last: with three modules in the chain its index is 2.
    const int32_t index = w.engine->getModuleCount() - 1;
    qvxModulePanel* panel = qvxPanelOf(w.engine->getGUI(index, qvxWindowHandleOf(w.frame), nullptr));
    if (panel)
        panel->setUpPanel();
    w.modules[kind] = w.engine->getChain()[size_t(index)];
    w.panels[kind] = panel;
    return panel;
}

qvxModulePanel* panelOf(const std::string& kind)
{
    World* w = world();
    if (!w)
        return nullptr;
    // Tests for the key, not the pointer, so a kind whose panel came out null is not inserted
    // again.
    if (!w->panels.count(kind)) {
        if (w->engine->findModuleCore(kind.c_str()) < 0)
            return nullptr;
        insertPanel(*w, kind);
        if (config().inserted)
            config().inserted(*w, kind);
    }
    for (auto& [name, p] : w->panels)
        if (p)
            p->Show(name == kind);
    // Handles the pending show and paint events here, before the caller's timed loop begins.
    wxTheApp->Yield(true);
    return w->panels[kind];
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
    // Refresh only marks an area for painting; Update paints it at once, which keeps the cost
    // inside the iteration.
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

}  // namespace panelBenchRig
