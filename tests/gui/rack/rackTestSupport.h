// What the rack's window tests share: a rack over a test engine with a
// chosen module height, the skin's resource file from the source tree with
// just the handlers it needs, name plates drawn for the test kinds, modal
// dialogs answered as they open, pumping until a condition holds, and what
// the X server shows of a window.
#pragma once

#include <gtest/gtest.h>

#include "widgets/bitmaps/qvxBitmap.h"
#include "gui/modulepanel/qvxGuiHandles.h"
#include "widgets/controls/qvxFilmStripKnob.h"
#include "gui/rack/qvxGenericGUI.h"
#include "gui/modulepanel/qvxModulePanel.h"
#include "gui/modulepanel/wxPanelXmlHandler2.h"
#include "engine/core/qvxEngineLock.h"
#include "widgets/controls/qvxPushButton.h"
#include "widgets/controls/qvxStaticText.h"
#include "tests/engine/core/qvxEngineTestSupport.h"
#include "tests/widgets/bitmaps/guiSession.h"
#include "tests/gui/rack/screenShot.h"
#include "tests/support/qvxModalAnswerer.h"
#include "tests/support/qvxSanitizerSlowdown.h"
#include "tests/support/qvxTestModules.h"

#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/scrolbar.h>
#include <wx/timer.h>
#include <wx/xrc/xh_menu.h>
#include <wx/xrc/xh_unkwn.h>
#include <wx/xrc/xmlres.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qvxRackTest {

// One toolkit session for the whole test program, whichever files it has.
inline const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

using namespace qvxEngineTest;
using namespace qvxTestModules;

// Runs the event loop until cond holds or the deadline passes; answers cond.
inline bool pumpUntil(const std::function<bool()>& cond, int milliseconds = 20000)
{
    const wxLongLong end = wxGetLocalTimeMillis() + wxLongLong(milliseconds) * kSanitizerSlowdown;
    while (!cond()) {
        if (wxGetLocalTimeMillis() > end)
            return cond();
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxMilliSleep(2);
    }
    return true;
}

using qvxTest::ModalAnswerer;

inline ::testing::AssertionResult near(const qvxBitmap& image, int x, int y, const wxColour& expected,
                                       int tolerance = 8)
{
    const uint8_t* p = image.pixel(x, y);   // blue, green, red, alpha
    if (std::abs(p[2] - expected.Red()) <= tolerance && std::abs(p[1] - expected.Green()) <= tolerance &&
        std::abs(p[0] - expected.Blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(p[2]) << "," << int(p[1])
                                         << "," << int(p[0]) << ", expected " << expected.GetAsString().utf8_str();
}

// A picture of one colour, any type the name's extension says.
inline void writeImage(const std::string& path, int width, int height, const wxColour& colour)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(path))) << path;
}

// The handlers the rack's resources use, once per process.
inline void registerSkinHandlers()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    wxXmlResource* r = wxXmlResource::Get();
    r->AddHandler(new wxMenuXmlHandler);
    r->AddHandler(new wxUnknownWidgetXmlHandler);
    r->AddHandler(new qvxStaticTextXmlHandler);
    r->AddHandler(new qvxPushButtonXmlHandler);
    r->AddHandler(new qvxFilmStripControlXmlHandler);
    r->AddHandler(new wxPanelXmlHandler2);
}

inline std::string sourceSkin()
{
    return std::string(QVX_SOURCE_DIR) + "/data/skins/CorvaneTrion.xrc";
}

// The product's resource file, read anew.
inline void loadSourceSkin()
{
    registerSkinHandlers();
    wxXmlResource::Get()->Unload(wxString::FromUTF8(sourceSkin()));
    ASSERT_TRUE(wxXmlResource::Get()->Load(wxString::FromUTF8(sourceSkin())));
}

// Colours of the pictures the tests draw.
const wxColour kAboveColour(200, 40, 40);
const wxColour kBelowColour(40, 60, 190);
const wxColour kPlateColour(30, 160, 60);
const wxColour kBlack(0, 0, 0);

// A name plate for each test kind and the splitter kinds, and the empty
// units' pictures, in the data folder's skins.
inline void drawTestSkin(const std::string& data)
{
    const std::string skins = data + "/skins";
    if (!wxDirExists(wxString::FromUTF8(skins)))
        wxMkdir(wxString::FromUTF8(skins));
    std::vector<std::string> kinds = testKindNames();
    for (const char* s : {"utl_splitter_a", "utl_splitter_b", "utl_splitter_merge"})
        kinds.push_back(s);
    for (const std::string& kind : kinds)
        if (!wxFileExists(wxString::FromUTF8(skins + "/" + kind + "_background.jpg")))
            writeImage(skins + "/" + kind + "_background.jpg", 750, 64, kPlateColour);
    writeImage(skins + "/empty_above.jpg", 750, 64, kAboveColour);
    writeImage(skins + "/empty_below.jpg", 750, 64, kBelowColour);
}

// A test engine whose module height is chosen, and which records what it
// tells the host.
class RackEngine : public TestEngine<float, 0> {
public:
    explicit RackEngine(int units) : m_units(units)
    {
        registerTestModules(getModuleCores());
        registerSplitterModules(getModuleCores());
        this->m_iModuleHeight = units;
    }
    qvxGUISize getModuleHeight() override
    {
        this->m_iModuleHeight = m_units;
        return qvxGUISize{qvxGenericGUI::kRackWidth + 15, 64 * m_units};
    }
    bool sendAutomationFloat(int32_t id, float value) override
    {
        notified.push_back({id, value});
        return true;
    }
    bool clearPreset(bool keepStored) override
    {
        ++clears;
        return TestEngine<float, 0>::clearPreset(keepStored);
    }
    void doSkipProcessing(bool fast, bool noDelay) override
    {
        ++skips;
        TestEngine<float, 0>::doSkipProcessing(fast, noDelay);
    }
    // A move asked for under the engine lock cannot fade the sound out
    // first: the blocks that would fade it wait for the lock.
    bool moveModule(int32_t from, int32_t to) override
    {
        movesUnderLock += qvxEngineLock::heldOnThisThread() > 0;
        return TestEngine<float, 0>::moveModule(from, to);
    }
    int kind(const char* name) { return findModuleCore(name); }
    Xi_miscCoreAccess* at(int i) { return getChain()[size_t(i)]; }
    // The chain's kind names, first to last.
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (Xi_miscCoreAccess* m : getChain())
            out.push_back(m->getModuleName());
        return out;
    }

    std::vector<std::pair<int32_t, float>> notified;
    int clears = 0;
    int skips = 0;   // times the blocks were told to go silent
    int movesUnderLock = 0;
    int m_units;
};

// The rack as the main panel makes it, with a chain header of its own (a
// slot without module) and the empty units' pictures from the data folder.
class TestRack : public qvxGenericGUI {
public:
    TestRack(Xi_miscNativeAccess* engine, wxWindow* parent) : qvxGenericGUI(engine, parent)
    {
        const std::string skins = qvxDataFolder() + "/skins";
        m_pEmptyAbove = new qvxBitmap(wxString::FromUTF8(skins + "/empty_above.jpg"), qvxBitmap::kAnyType);
        m_pEmptyBelow = new qvxBitmap(wxString::FromUTF8(skins + "/empty_below.jpg"), qvxBitmap::kAnyType);
    }
    ~TestRack() override
    {
        for (qvxModulePanel* unit : m_pEmptyPanels)
            if (unit)
                unit->m_pRackBackground = nullptr;
        delete m_pEmptyAbove;
        delete m_pEmptyBelow;
        m_pEmptyAbove = m_pEmptyBelow = nullptr;
    }
    bool OnCreatePanel() override
    {
        const qvxGUISize size = m_pXiPlugin->getModuleHeight();
        if (!Create(m_pParent, wxID_ANY, wxPoint(0, 0), wxSize(size.width, size.height), wxTAB_TRAVERSAL | wxNO_BORDER,
                    "panel"))
            return false;
        m_pScrollBar = new wxScrollBar(this, wxID_ANY, wxPoint(kRackWidth, 0), wxSize(15, size.height), wxSB_VERTICAL);
        SetBackgroundColour(*wxBLACK);
        refreshModuleConfiguration(true);
        return true;
    }
    void OnRefreshGUI() override { Refresh(); }
    bool OnFileDropped(const wxString& path) override
    {
        dropped.push_back(path.utf8_string());
        return true;
    }
    qvxModulePanel* createChainHeader(const wxPoint& position) override
    {
        return new qvxModulePanel(this, nullptr, m_pXiPlugin, position);
    }
    std::vector<std::string> dropped;
};

inline qvxGUISink* makeTestRack(Xi_miscNativeAccess* engine, qvxWindowHandle parent)
{
    auto* rack = new TestRack(engine, qvxWindowOf(parent));
    if (!rack->createPanel()) {
        delete rack;
        return nullptr;
    }
    return rack;
}

// A frame holding a rack over a RackEngine of H units.
class RackFixture : public ::testing::Test {
protected:
    void open(int units, qvxMainPanelMaker maker = &makeTestRack)
    {
        // Toolkit errors go to standard error, never into a box that waits.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        data = dataFolder();
        MessageLog::record();
        drawTestSkin(data);
        loadSourceSkin();
        engine = std::make_unique<RackEngine>(units);
        engine->prepareProcessing();
        qvxSetMainPanelMaker(maker);
        frame = new wxFrame(nullptr, wxID_ANY, "rack", wxPoint(20, 20), wxSize(900, 1100));
        holder = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(900, 1100));
        frame->Show();
        rack = dynamic_cast<TestRack*>(engine->createGUI(qvxWindowHandleOf(holder)));
        ASSERT_NE(rack, nullptr);
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        pumpUntil([] { return wxTopLevelWindows.empty(); }, 5000);
        engine.reset();
        qvxSetMainPanelMaker(nullptr);
    }
    // Appends modules of a kind through the engine, then lets the posted
    // rebuilds run.
    void append(const char* kind, int count = 1)
    {
        for (int i = 0; i < count; ++i)
            engine->insertModuleLast(engine->kind(kind));
        settle();
    }
    // Runs what is posted until the rack is thawed again.
    void settle()
    {
        qvxGuiTest::pump(30);
        pumpUntil([this] { return !rack->isFrozenOnce(); });
    }
    qvxModulePanel* panelAt(int i) { return rack->modulePanels().at(size_t(i)); }
    int emptyUnits() const
    {
        int n = 0;
        for (int i = 0; i < qvxGenericGUI::kEmptySlots; ++i)
            n += rack->emptyUnit(i) != nullptr;
        return n;
    }
    int insertButtons() const
    {
        int n = 0;
        for (int i = 0; i < qvxGenericGUI::kEmptySlots; ++i)
            if (qvxModulePanel* unit = rack->emptyUnit(i))
                for (wxWindow* child : unit->GetChildren())
                    n += child->GetId() == XRCID("IDS_INSERT_MODULE_LAST");
        return n;
    }
    void postEdit(const char* name, Xi_miscCoreAccess* module, int kind = 0)
    {
        auto* edit = new wxCommandEvent(wxEVT_COMMAND_MENU_SELECTED, XRCID(name));
        edit->SetClientData(module);
        edit->SetInt(kind);
        wxQueueEvent(rack, edit);
    }

    std::string data;
    std::unique_ptr<RackEngine> engine;
    wxFrame* frame = nullptr;
    wxPanel* holder = nullptr;
    TestRack* rack = nullptr;
};

}  // namespace qvxRackTest
