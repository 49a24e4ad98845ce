// What every panel test needs: a product engine of either precision whose
// GUI is a sink that makes module panels through the panel registry (as the
// rack does), a slot for each panel in a shown frame under Xvfb, a host that
// records what it is told, Ctrl held or not at the test's word, the user's
// drags and clicks through the toolkit's simulator, and the session log to
// read the lines a step wrote.
//
//   template <typename E> class MyTest : public qvxPanelBench::Bench<E> {};
//   TYPED_TEST_SUITE(MyTest, Engines);
//   auto* panel = this->open("amp_tolvikRostan");
//   this->drag(this->template control<qvxControl>("IDS_NORMAL"), -30);
//   EXPECT_NEAR(this->getFloat(106), ...);
//   this->knobTable({{"IDS_BASS", 244, "Amp Bass (tone control)"}, ...}, ids);   // control, id, what the host hears
//
// The data folder's skins/ links the build's pictures and the source tree's
// XRC files, so a test reads the skin as written; a test may replace or
// remove any file of it (replaceSkinFile, removeSkinFile) before open().
#pragma once

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "gui/modulepanel/qvxGuiHandles.h"
#include "CorvaneTrionGui/main/ZtmGUI.h"
#include "CorvaneTrionGui/panels/frame/qvxPanelFrame.h"
#include "CorvaneTrionGui/registry/CvxPanelRegistry.h"
#include "engine/core/qvxGUISink.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxControlReading.h"
#include "widgets/bitmaps/qvxInputQueries.h"
#include "base/message/qvxLog.h"
#include "gui/modulepanel/qvxModulePanel.h"
#include "gui/rack/qvxGenericGUI.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxStaticBitmap.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/widgets/bitmaps/guiSession.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxGuiPump.h"
#include "tests/support/qvxTestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/testing.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#ifndef QVX_TEST_INSTALL_DIR
#error "QVX_TEST_INSTALL_DIR names the build's installation folder"
#endif

namespace qvxPanelBench {

// One toolkit session for the whole test program.
inline const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// Ctrl as the test says: held() = true holds it for every control.
inline bool& held()
{
    static bool h = false;
    return h;
}
inline bool injectedCtrl()
{
    return held();
}

// What the module panels ask of the rack, answered as the rack answers:
// panels from the registry, reflects now on the GUI thread or posted, and
// nothing done for a panel that has gone.
class PanelSink : public qvxGUISink {
public:
    explicit PanelSink(Xi_miscNativeAccess* engine) : m_pEngine(engine)
    {
        // Ticks as the rack does: panels whose modules were marked show
        // their state again.
        m_tick.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            for (qvxModulePanel* panel : std::vector<qvxModulePanel*>(live.begin(), live.end()))
                if (isLive(panel) && qvxGenericGUI::showMarkedPanel(panel, false))
                    ++shown;
        });
        m_tick.Start(qvxGenericGUI::kMarkTick);
    }

    void refreshModuleConfiguration(bool) override {}
    void OnRefreshGUI() override {}
    void OnNotify(int32_t) override {}
    int32_t getGUIValue() override { return 0; }
    void reflectChainHeader(bool) override {}
    void postLoadDefaultCabinet(Xi_miscCoreAccess*, const std::string&) override {}
    qvxPanelHandle createModulePanel(Xi_miscCoreAccess* module, qvxWindowHandle parent, void*) override
    {
        ++made;
        qvxModulePanel* panel = CvxMakeModulePanel(module, m_pEngine, qvxWindowOf(parent), wxPoint(0, nextY));
        if (panel)
            live.insert(panel);
        return qvxPanelHandleOf(panel);
    }
    void reflectPresetOnGUI(qvxPanelHandle handle, bool now) override
    {
        qvxModulePanel* panel = qvxPanelOf(handle);
        if (!panel)
            return;
        if (now && wxIsMainThread()) {
            if (isLive(panel) && panel->m_setUp)
                panel->reflectPresetOnGUI(true);
            return;
        }
        ++posted;
        wxTheApp->CallAfter([this, panel] {
            if (isLive(panel) && panel->m_setUp && !panel->isModuleGone())
                panel->reflectPresetOnGUI(true);
        });
    }
    void destroyModulePanel(qvxPanelHandle handle) override
    {
        qvxModulePanel* panel = qvxPanelOf(handle);
        if (live.erase(panel))
            delete panel;
    }
    void destroyMainPanel() override {}
    void enableDisableControls(qvxPanelHandle handle) override
    {
        qvxModulePanel* panel = qvxPanelOf(handle);
        wxTheApp->CallAfter([this, panel] {
            if (isLive(panel) && panel->m_setUp)
                panel->OnEnableDisable();
        });
    }
    bool isLive(qvxModulePanel* panel) const { return live.count(panel) != 0; }

    Xi_miscNativeAccess* m_pEngine;
    std::set<qvxModulePanel*> live;   // panels made and not destroyed
    int made = 0;                     // createModulePanel calls
    int posted = 0;                   // reflects that went through the event queue
    wxTimer m_tick;                   // the rack's tick
    int shown = 0;                    // marked panels the tick showed
    int nextY = 0;                    // where the next slot goes
};

// The process's session log, in a data folder kept to the end (shared by
// the benches of both engines).
inline std::string& sessionLogPage()
{
    static std::string page;
    return page;
}
inline std::vector<std::unique_ptr<cvxTest::DataFolder>>& kept()
{
    static auto* folders = new std::vector<std::unique_ptr<cvxTest::DataFolder>>();
    return *folders;
}

inline PanelSink*& installedSink()
{
    static PanelSink* sink = nullptr;
    return sink;
}
inline qvxGUISink* makeSink(Xi_miscNativeAccess*, qvxWindowHandle)
{
    return installedSink();
}

// A panel's Load dialog answers with a path, and notes the folder it opened in.
class LoadAnswer : public wxExpectModalBase<wxFileDialog> {
public:
    LoadAnswer(const wxString& path, wxString& openedIn) : m_path(path), m_openedIn(openedIn) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        m_openedIn = dialog->GetDirectory();
        dialog->SetPath(m_path);
        // The chooser takes a set file up once it has read its folder.
        qvxGuiPump::pumpUntil([dialog] { return !dialog->GetPath().empty(); }, 10000);
        return wxID_OK;
    }

private:
    wxString m_path;
    wxString& m_openedIn;
};

// A knob row of a panel's table: its XRC id, its parameter, and the stock
// name under which the host hears it (null: the parameter does not notify
// or is not offered to hosts, so the host hears nothing).
struct KnobRow {
    const char* xrcId;
    int32_t id;
    const char* hostName;
};

// A button row: its parameter, its sense, what the host hears.
struct ButtonRow {
    const char* xrcId;
    int32_t id;
    bool inverted;
    const char* hostName;
};

// The product engine of either precision with the sink as its GUI, and
// the slots of its modules in one shown frame.
template <typename E>
class Bench : public ::testing::Test {
protected:
    using Engine = CvxNative_regular<typename E::Sample, E::kQ>;

    void SetUp() override
    {
        // The session log, once started, is the toolkit's log target for the
        // rest of the process.
        if (!qvxPBlogCreated())
            delete wxLog::SetActiveTarget(new wxLogStderr);
        ZtmGUI::registerXmlHandlers();
        qvxTest::Messages::record();
        held() = false;
        qvxSetCtrlQuery(&injectedCtrl);
        data = std::make_unique<cvxTest::DataFolder>();
        linkSkins();
    }
    void TearDown() override
    {
        // The panels tell their modules when they go: before the engine.
        delete frame;
        frame = nullptr;
        if (sink)
            sink->live.clear();
        engine.reset();
        // The resource object forgets a file only while it exists: before the folder goes.
        CvxForgetPanelSkins();
        installedSink() = nullptr;
        qvxSetMainPanelMaker(nullptr);
        qvxSetCtrlQuery(nullptr);
        held() = false;
    }

    // The data folder's skins: links to the build's pictures and the source
    // tree's XRC files.
    void linkSkins()
    {
        namespace fs = std::filesystem;
        const std::string skins = data->dir.file("skins");
        fs::create_directories(skins);
        for (const auto& entry : fs::directory_iterator(std::string(QVX_TEST_INSTALL_DIR) + "/skins"))
            if (entry.path().extension() != ".xrc")
                fs::create_symlink(entry.path(), skins + "/" + entry.path().filename().string());
        for (const auto& entry : fs::directory_iterator(std::string(QVX_SOURCE_DIR) + "/data/skins"))
            if (entry.path().extension() == ".xrc")
                fs::create_symlink(entry.path(), skins + "/" + entry.path().filename().string());
    }
    std::string skinPath(const std::string& name) const { return data->dir.file("skins") + "/" + name; }
    void removeSkinFile(const std::string& name) const { std::filesystem::remove(skinPath(name)); }
    void replaceSkinFile(const std::string& name, const std::string& text) const
    {
        removeSkinFile(name);
        qvxTest::writeFile(skinPath(name), text);
    }
    static std::string sourceSkin(const std::string& name)
    {
        return qvxTest::readFile(std::string(QVX_SOURCE_DIR) + "/data/skins/" + name);
    }

    // The engine, its sink and the frame, made at the first use.
    void start()
    {
        if (engine)
            return;
        engine = std::make_unique<Engine>(&host);
        engine->LoadModuleCoreCategories();
        engine->LoadModuleCoreList();
        engine->setExternalSampleRate(hostRate);
        engine->setChannels(2);
        engine->prepareProcessing();
        sink = std::make_unique<PanelSink>(engine.get());
        installedSink() = sink.get();
        qvxSetMainPanelMaker(&makeSink);
        engine->createGUI(nullptr);
        frame = new wxFrame(nullptr, wxID_ANY, "panels", wxPoint(0, 0), wxSize(780, 720));
        holder = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(780, 720));
        frame->Show();
        qvxGuiPump::pumpUntil([this] { return frame->IsShownOnScreen(); }, 20000);
    }

    // The session log: one per process, started in the data folder of the
    // first test that asks, which is then kept to the end. logPage() reads
    // what was written since this test's startLog().
    void startLog()
    {
        std::string& s_page = sessionLogPage();
        if (s_page.empty()) {
            qvxStartSessionLog("panels");
            s_page = data->dir.file("Session.htm");
            qvxTest::removeAtExit(data->dir.path());
            kept().push_back(std::move(data));
            data = std::make_unique<cvxTest::DataFolder>();
            linkSkins();
            // The log stays in the first folder; the registry names the new one.
        }
        m_logPage = s_page;
        m_logMark = qvxTest::readFile(m_logPage).size();
    }
    std::string logPage() const
    {
        const std::string all = qvxTest::readFile(m_logPage);
        return m_logMark < all.size() ? all.substr(m_logMark) : std::string();
    }

    // Inserts the kind last in the chain and sets its slot up as the rack
    // does; the panel (null when no panel was made).
    qvxModulePanel* open(const char* kind)
    {
        start();
        const int32_t k = engine->findModuleCore(kind);
        EXPECT_GE(k, 0) << kind;
        if (k < 0)
            return nullptr;
        engine->insertModuleLast(k);
        const int32_t index = engine->getModuleCount() - 1;
        module = engine->getChain()[size_t(index)];
        panel = qvxPanelOf(engine->getGUI(index, qvxWindowHandleOf(holder), nullptr));
        if (!panel)
            return nullptr;
        panel->setUpPanel();
        panel->Show();
        sink->nextY += panel->GetSize().GetHeight();
        settle();
        return panel;
    }
    // Events run until the panel's windows are on the screen and quiet.
    void settle()
    {
        qvxGuiPump::pumpUntil([this] { return !panel || panel->IsShownOnScreen(); }, 20000);
        qvxGuiPump::dispatchFor(30);
    }

    template <class C>
    C* control(const char* xrcId)
    {
        return panel ? dynamic_cast<C*>(panel->FindWindow(XRCID(xrcId))) : nullptr;
    }

    // The stock names of the parameters the host was told of from report
    // number from on.
    std::vector<std::string> notifiedSince(size_t from)
    {
        std::vector<std::string> names;
        for (size_t k = from; k < host.reports.size(); ++k)
            names.push_back(engine->getAutomatableName(host.reports[k].index));
        return names;
    }

    // Every parameter given, as the module holds it now (bools as 0 or 1).
    std::map<int32_t, float> snapshot(const std::vector<int32_t>& ids)
    {
        std::map<int32_t, float> values;
        for (int32_t id : ids) {
            float f = -12345.0f;
            bool b = false;
            std::lock_guard<std::recursive_mutex> lock(*engine->getLock());
            if (module->getParameterFloat(id, &f))
                values[id] = f;
            else if (module->getParameterBool(id, &b))
                values[id] = b ? 1.0f : 0.0f;
        }
        return values;
    }
    // A panel's knobs: a drag on each moves its parameter to map(row, the
    // knob's reading where it ended) and no other of all; the host hears
    // it as the row says.
    void knobTable(const std::vector<KnobRow>& rows, const std::vector<int32_t>& all,
                   float (*map)(const KnobRow&, float reading) = &plain)
    {
        for (const KnobRow& row : rows) {
            SCOPED_TRACE(row.xrcId);
            qvxControl* knob = control<qvxControl>(row.xrcId);
            ASSERT_NE(knob, nullptr);
            const auto before = snapshot(all);
            const size_t heard = host.reports.size();
            drag(knob, -24);
            const float want = map(row, knobReading(*knob));
            ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return std::fabs(getFloat(row.id) - want) < 1e-4f; }, 20000))
                << getFloat(row.id) << " for " << want;
            auto after = snapshot(all);
            for (const auto& [id, v] : before) {
                if (id != row.id) {
                    EXPECT_EQ(after[id], v) << "parameter " << id;
                }
            }
            const std::vector<std::string> names = notifiedSince(heard);
            if (row.hostName) {
                ASSERT_FALSE(names.empty());
                for (const std::string& n : names) {
                    EXPECT_EQ(n, row.hostName);
                }
            } else {
                EXPECT_TRUE(names.empty());
            }
        }
    }
    // A panel's buttons, each clicked twice: the parameter follows the
    // pressed state (negated for an inverted one) and the host hears it as
    // the row says. A button a rule of the panel greys now is left alone.
    void buttonTable(const std::vector<ButtonRow>& rows)
    {
        for (const ButtonRow& row : rows)
            for (int k = 0; k < 2; ++k) {
                SCOPED_TRACE(testing::Message() << row.xrcId << " click " << k);
                auto* button = control<qvxPushButton>(row.xrcId);
                ASSERT_NE(button, nullptr);
                if (!button->IsEnabled())
                    continue;
                const bool was = getBool(row.id);
                const size_t heard = host.reports.size();
                click(button);
                ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return getBool(row.id) != was; }, 20000));
                EXPECT_EQ(getBool(row.id), row.inverted ? !button->isPressed() : button->isPressed());
                const std::vector<std::string> names = notifiedSince(heard);
                if (row.hostName)
                    EXPECT_EQ(names, std::vector<std::string>{row.hostName});
                else
                    EXPECT_TRUE(names.empty());
            }
    }
    static float plain(const KnobRow&, float reading) { return reading; }
    // The parameters of a table's rows.
    static std::vector<int32_t> ids(const std::vector<KnobRow>& knobs, const std::vector<ButtonRow>& buttons)
    {
        std::vector<int32_t> out;
        for (const KnobRow& k : knobs)
            out.push_back(k.id);
        for (const ButtonRow& b : buttons)
            out.push_back(b.id);
        return out;
    }
    std::string lampFile(qvxStaticBitmap* lamp) { return lamp ? lamp->BITMAP_PATH.utf8_string() : "none"; }

    // The module's values through its locked getters.
    float getFloat(int32_t id)
    {
        float v = -12345.0f;
        std::lock_guard<std::recursive_mutex> lock(*engine->getLock());
        module->getParameterFloat(id, &v);
        return v;
    }
    bool getBool(int32_t id)
    {
        bool v = false;
        std::lock_guard<std::recursive_mutex> lock(*engine->getLock());
        module->getParameterBool(id, &v);
        return v;
    }
    void setFloat(int32_t id, float v)
    {
        std::lock_guard<std::recursive_mutex> lock(*engine->getLock());
        module->setParameterFloat(id, v);
    }
    void setBool(int32_t id, bool v)
    {
        std::lock_guard<std::recursive_mutex> lock(*engine->getLock());
        module->setParameterBool(id, v);
    }
    // The panel shows the module again, as the rack asks it to.
    void reflect()
    {
        panel->reflectPresetOnGUI(true);
        qvxGuiPump::dispatchFor(10);
    }

    // The user: a press in the middle of the window, a move of dy pixels
    // (up is negative) in steps, the release; a click. Both wait until the
    // events have been handled.
    void drag(wxWindow* w, int dy)
    {
        ASSERT_NE(w, nullptr);
        wxUIActionSimulator user;
        const wxPoint centre = w->ClientToScreen(wxPoint(w->GetSize().GetWidth() / 2, w->GetSize().GetHeight() / 2));
        user.MouseMove(centre);
        qvxGuiPump::dispatchFor(40);
        user.MouseDown();
        qvxGuiPump::dispatchFor(40);
        const int steps = std::max(1, std::abs(dy) / 4);
        for (int k = 1; k <= steps; ++k) {
            user.MouseMove(centre + wxPoint(0, dy * k / steps));
            qvxGuiPump::dispatchFor(20);
        }
        user.MouseUp();
        // On a busy machine the X server hands the release over late: the
        // drag is over once the control has let the pointer go, so nothing
        // of it reaches the next step.
        qvxGuiPump::pumpUntil([] { return wxWindow::GetCapture() == nullptr; }, 5000);
        qvxGuiPump::dispatchFor(60);
    }
    void click(wxWindow* w)
    {
        ASSERT_NE(w, nullptr);
        wxUIActionSimulator user;
        const wxPoint centre = w->ClientToScreen(wxPoint(w->GetSize().GetWidth() / 2, w->GetSize().GetHeight() / 2));
        user.MouseMove(centre);
        qvxGuiPump::dispatchFor(40);
        user.MouseClick();
        qvxGuiPump::dispatchFor(80);
    }
    // A thumb-track event from the control, as a knob sends while dragged.
    void scrollEvent(qvxControl* c)
    {
        ASSERT_NE(c, nullptr);
        wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, c->GetId());
        event.SetEventObject(c);
        c->GetParent()->GetEventHandler()->ProcessEvent(event);
    }
    // A click event from the button as the button posts it, handled at once.
    void buttonEvent(qvxPushButton* b)
    {
        ASSERT_NE(b, nullptr);
        wxCommandEvent event(wxEVT_COMMAND_BUTTON_CLICKED, b->GetId());
        event.SetEventObject(b);
        b->GetParent()->GetEventHandler()->ProcessEvent(event);
    }

    cvxTest::RecordingWrapper host;
    float hostRate = 44100.0f;   // the host's rate; a test may change it before start()
    std::unique_ptr<cvxTest::DataFolder> data;
    std::string m_logPage;    // the process's session log
    size_t m_logMark = 0;     // its size at startLog
    std::unique_ptr<Engine> engine;
    std::unique_ptr<PanelSink> sink;
    wxFrame* frame = nullptr;
    wxPanel* holder = nullptr;
    Xi_miscCoreAccess* module = nullptr;   // the latest opened
    qvxModulePanel* panel = nullptr;       // its panel
};

}  // namespace qvxPanelBench
