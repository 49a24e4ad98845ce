// The main panel in a real product engine, both precisions: its window at the
// size the engine asks for with the scroll bar filling the strip beside the
// slots, one panel per engine however often the GUI is asked for and a new
// one after it was destroyed, the empty units and the strip as the X server
// shows them, the skin's resource file and its fallback, the scroll bar's
// thumb, a rebuild posted from another thread, the list of open dialogs,
// the default cabinet and the about box.
#include "CorvaneTrionGui/main/ZtmGUI.h"
#include "gui/modulepanel/qvxGuiHandles.h"
#include "CorvaneTrionGui/main/chainHeaderPanel.h"
#include "widgets/controls/qvxDropDown.h"

#include "engine/core/qvxDisplayMetrics.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "gui/hooks/qvxGuiHooks.h"
#include "widgets/splash/qvxSplash.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/gui/rack/rackTestSupport.h"

#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/scrolbar.h>
#include <wx/xrc/xmlres.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

using namespace qvxEngineTest;
using qvxRackTest::near;
using qvxRackTest::pumpUntil;

namespace {

const wxColour kAboveColour(200, 40, 40);
const wxColour kBelowColour(40, 60, 190);
const wxColour kBlack(0, 0, 0);
const wxColour kUnderneath(255, 0, 255);

void writeSkinImage(const cvxTest::DataFolder& data, const char* name, const wxColour& colour)
{
    const std::string skins = data.dir.file("skins");
    if (!wxDirExists(skins))
        wxMkdir(skins);
    qvxRackTest::writeImage(skins + "/" + name, ZtmGUI::kRackWidth, ZtmGUI::kUnitHeight, colour);
}

void removeSkinImage(const cvxTest::DataFolder& data, const char* name)
{
    wxRemoveFile(wxString::FromUTF8(data.dir.file("skins") + "/" + name));
}

void copySkinFile(const cvxTest::DataFolder& data, const std::string& name, const std::string& text)
{
    const std::string skins = data.dir.file("skins");
    if (!wxDirExists(skins))
        wxMkdir(skins);
    std::ofstream(skins + "/" + name) << text;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The product's resource file with a marker window in its empty unit, so a
// test can tell which file was read.
std::string skinWithMarker(const char* marker)
{
    std::string text = readFile(qvxRackTest::sourceSkin());
    const std::string unit = "<object class=\"wxPanel\" name=\"IDS_EMPTYPANEL\">";
    const size_t at = text.find(unit);
    if (at != std::string::npos)
        text.insert(at + unit.size(), std::string("<object class=\"wxStaticText\" name=\"") + marker +
                                          "\"><label>x</label></object>");
    return text;
}

template <typename P>
class MainPanelTest : public ::testing::Test {
protected:
    using Engine = CvxNative_regular<typename P::Sample, P::Quality>;

    void SetUp() override
    {
        delete wxLog::SetActiveTarget(new wxLogStderr);
        ZtmGUI::installMaker();
        qvxInstallGuiHooks();
        frame = new wxFrame(nullptr, wxID_ANY, "rack", wxPoint(10, 10), wxSize(1000, 1000));
        // Like the program's frame, a holder without a sizer: a frame stretches
        // its only child, a plain panel leaves its children as they are made.
        holder = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(1000, 1000));
        holder->SetBackgroundColour(kUnderneath);
        frame->Show();
    }
    void TearDown() override
    {
        // Every panel goes before its engine: it tells the engine when it goes.
        delete frame;
        engine.reset();
        // The resource object forgets a file only while it exists: before the
        // folders go.
        if (data)
            oldData.push_back(std::move(data));
        for (const auto& folder : oldData)
            for (const char* name : {"/CorvaneTrion.xrc", "/skin.xrc"})
                while (wxXmlResource::Get()->Unload(wxString::FromUTF8(folder->dir.file("skins") + name))) {
                }
        qvxRemoveGuiHooks();
        qvxSetMainPanelMaker(nullptr);
    }
    // A data folder with the options, the product's resource file unless
    // told otherwise, and what prepareData adds.
    ZtmGUI* openPanel(const std::string& options, bool withSkin = true)
    {
        // A folder stays while the test runs: the resource object forgets a
        // file only while it still exists.
        if (data)
            oldData.push_back(std::move(data));
        data = std::make_unique<cvxTest::DataFolder>(options);
        // The build's skin pictures (copies: tests change some of them).
        const std::string skins = data->dir.file("skins");
        std::filesystem::create_directories(skins);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(QVX_TEST_INSTALL_DIR) + "/skins"))
            if (entry.path().extension() != ".xrc")
                std::filesystem::copy_file(entry.path(), skins + "/" + entry.path().filename().string());
        if (withSkin)
            copySkinFile(*data, "CorvaneTrion.xrc", readFile(qvxRackTest::sourceSkin()));
        if (prepareData)
            prepareData(*data);
        engine = std::make_unique<Engine>(&host);
        engine->LoadModuleCoreCategories();
        engine->LoadModuleCoreList();
        engine->prepareProcessing();
        return dynamic_cast<ZtmGUI*>(engine->createGUI(qvxWindowHandleOf(holder)));
    }
    void settle(ZtmGUI* panel)
    {
        qvxGuiTest::pump(30);
        pumpUntil([panel] { return !panel->isFrozenOnce(); });
    }

    TestWrapper host;
    std::function<void(const cvxTest::DataFolder&)> prepareData;
    std::unique_ptr<cvxTest::DataFolder> data;
    std::vector<std::unique_ptr<cvxTest::DataFolder>> oldData;
    std::unique_ptr<Engine> engine;
    wxFrame* frame = nullptr;
    wxPanel* holder = nullptr;
};
TYPED_TEST_SUITE(MainPanelTest, EngineTypes);

}  // namespace

TYPED_TEST(MainPanelTest, WindowKeepsTheSizeTheEngineAsksForWithTheScrollBarInTheStrip)
{
    struct Case {
        const char* options;
        int units;
    };
    for (const Case& c : {Case{"unit_height = 5\n", 5}, Case{"unit_height = 40\n", 16}, Case{"unit_height = 2\n", 2}}) {
        SCOPED_TRACE(c.options);
        ZtmGUI* panel = this->openPanel(c.options);
        ASSERT_NE(panel, nullptr);
        const int barWidth = qvxGetDisplayMetrics().verticalScrollbar;
        EXPECT_GT(barWidth, 0) << "the display's scroll-bar width was not read";
        const wxSize size(ZtmGUI::kRackWidth + barWidth, 64 * c.units);
        EXPECT_EQ(panel->GetParent(), this->holder);
        EXPECT_EQ(panel->GetName(), "panel");
        EXPECT_EQ(panel->GetPosition(), wxPoint(0, 0));
        EXPECT_EQ(panel->GetSize(), size);
        EXPECT_EQ(panel->GetBackgroundColour(), kBlack);
        EXPECT_TRUE(panel->IsShown());

        auto* bar = dynamic_cast<wxScrollBar*>(panel->FindWindow("scrollBar"));
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->IsVertical());
        EXPECT_EQ(bar->GetPosition(), wxPoint(ZtmGUI::kRackWidth, 0));
        EXPECT_EQ(bar->GetSize(), wxSize(barWidth, 64 * c.units));
        // The header (two units) and empty units up to the rack's height,
        // the first one always: scrollable only when the rack is two units.
        ASSERT_NE(panel->chainHeader(), nullptr);
        const int header = panel->chainHeader()->GetSize().GetHeight();
        EXPECT_EQ(header, 128);
        const int total = std::max(64 * c.units, header + 64);
        EXPECT_EQ(panel->getTotalHeight(), total);
        EXPECT_EQ(bar->IsEnabled(), total > 64 * c.units);
        EXPECT_EQ(bar->GetThumbPosition(), 0);
        EXPECT_EQ(bar->GetRange(), total > 64 * c.units ? total : 100);

        // Shown, painted and laid out by the toolkit, it keeps its size.
        qvxGuiTest::pump(150);
        EXPECT_EQ(panel->GetSize(), size);
        EXPECT_EQ(panel->GetPosition(), wxPoint(0, 0));
        EXPECT_EQ(bar->GetSize(), wxSize(barWidth, 64 * c.units));

        this->engine->OnDestroyGUI();
        EXPECT_TRUE(this->holder->GetChildren().empty());
    }
}

TYPED_TEST(MainPanelTest, OnePanelPerEngineUntilItGoesAndANewOneAfter)
{
    ZtmGUI* first = this->openPanel("unit_height = 3\n");
    ASSERT_NE(first, nullptr);
    auto& engine = *this->engine;
    EXPECT_EQ(engine.getGUIPointer(), first);
    EXPECT_EQ(engine.createGUI(qvxWindowHandleOf(this->holder)), first);
    EXPECT_EQ(this->holder->GetChildren().size(), 1u);
    EXPECT_EQ(wxTheApp->GetTopWindow(), first);

    // Destroyed as a window (a host's editor closing): the engine forgets it
    // and the application no longer names it as its top window.
    first->Destroy();
    EXPECT_EQ(engine.getGUIPointer(), nullptr);
    EXPECT_EQ(wxTheApp->GetTopWindow(), this->frame);
    EXPECT_TRUE(this->holder->GetChildren().empty());

    ZtmGUI* second = dynamic_cast<ZtmGUI*>(engine.createGUI(qvxWindowHandleOf(this->holder)));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(engine.getGUIPointer(), second);
    EXPECT_EQ(this->holder->GetChildren().size(), 1u);

    // Through the engine's own teardown.
    engine.OnDestroyGUI();
    EXPECT_EQ(engine.getGUIPointer(), nullptr);
    EXPECT_TRUE(this->holder->GetChildren().empty());

    // With the window that holds it.
    ASSERT_NE(engine.createGUI(qvxWindowHandleOf(this->holder)), nullptr);
    delete this->holder;
    this->holder = nullptr;
    EXPECT_EQ(engine.getGUIPointer(), nullptr);
    EXPECT_EQ(wxTheApp->GetTopWindow(), this->frame);
}

TYPED_TEST(MainPanelTest, NoWindowToHoldItNoPanel)
{
    this->data = std::make_unique<cvxTest::DataFolder>("unit_height = 3\n");
    this->engine = std::make_unique<typename TestFixture::Engine>(&this->host);
    EXPECT_EQ(this->engine->createGUI(nullptr), nullptr);
    EXPECT_EQ(this->engine->getGUIPointer(), nullptr);
}

// What the X server shows: each empty unit its picture (black where it has
// none), and the strip beside the slots covered by the scroll bar, so the
// colour of the window underneath shows nowhere.
TYPED_TEST(MainPanelTest, EmptyUnitsShowTheirImagesAndNothingOfWhatLiesUnderneath)
{
    struct Case {
        const char* name;
        bool above;
        bool below;
    };
    for (const Case& c : {Case{"both images", true, true}, Case{"only the first unit's", true, false},
                          Case{"only the others'", false, true}}) {
        SCOPED_TRACE(c.name);
        this->prepareData = [&](const cvxTest::DataFolder& data) {
            if (c.above)
                writeSkinImage(data, "empty_above.jpg", kAboveColour);
            else
                removeSkinImage(data, "empty_above.jpg");
            if (c.below)
                writeSkinImage(data, "empty_below.jpg", kBelowColour);
            else
                removeSkinImage(data, "empty_below.jpg");
        };
        ZtmGUI* panel = this->openPanel("unit_height = 4\n");
        ASSERT_NE(panel, nullptr);
        const wxSize size = panel->GetSize();
        const wxColour above = c.above ? kAboveColour : kBlack;
        const wxColour below = c.below ? kBelowColour : kBlack;
        // Below the header: the first unit, then the others.
        ASSERT_NE(panel->emptyUnit(1), nullptr);
        const int first = panel->emptyUnit(0)->GetPosition().y, second = panel->emptyUnit(1)->GetPosition().y;
        ASSERT_EQ(second, first + 64);
        const auto shows = [&] {
            const qvxBitmap seen = qvxRackTest::screenShot(panel, size.GetWidth(), size.GetHeight());
            // Left of the first unit's insert button.
            return near(seen, 100, first + 30, above) && near(seen, 100, second + 30, below);
        };
        ASSERT_TRUE(pumpUntil(shows, 10000));
        const qvxBitmap seen = qvxRackTest::screenShot(panel, size.GetWidth(), size.GetHeight());
        for (int x : {0, 375, ZtmGUI::kRackWidth - 1}) {
            EXPECT_TRUE(near(seen, x, first, above));
            EXPECT_TRUE(near(seen, x, first + 63, above));
            EXPECT_TRUE(near(seen, x, second, below));
            EXPECT_TRUE(near(seen, x, second + 63, below));
        }
        int underneath = 0;
        for (int y = 0; y < size.GetHeight(); ++y)
            for (int x = ZtmGUI::kRackWidth; x < size.GetWidth(); ++x)
                underneath += bool(near(seen, x, y, kUnderneath, 12));
        EXPECT_EQ(underneath, 0) << "the strip beside the slots shows the window underneath";
        this->engine->OnDestroyGUI();
        qvxGuiTest::pump(30);
    }
}

// The files a missing-skin message names, folder and name joined.
std::vector<std::string> namedFiles(const std::string& text)
{
    std::vector<std::string> files;
    std::string folder;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty())
            break;   // the advice follows
        if (line.rfind("in \"", 0) == 0 && line.size() > 6) {
            folder = line.substr(4, line.size() - 6);
        } else if (line.front() == '"') {
            files.push_back(line.substr(1, line.size() - 2));
        } else if (!folder.empty()) {
            std::istringstream names(line);
            for (std::string name; names >> name;)
                files.push_back(folder + "/" + (name.back() == ',' ? name.substr(0, name.size() - 1) : name));
        }
    }
    return files;
}

// How many pixels of a rectangle differ from its top left one.
int unlikeTheCorner(const qvxBitmap& seen, const wxRect& r)
{
    const uint8_t* corner = seen.pixel(r.x, r.y);
    int n = 0;
    for (int y = r.y; y < r.GetBottom(); ++y)
        for (int x = r.x; x < r.GetRight(); ++x) {
            const uint8_t* p = seen.pixel(x, y);
            n += std::abs(p[0] - corner[0]) + std::abs(p[1] - corner[1]) + std::abs(p[2] - corner[2]) > 30;
        }
    return n;
}

TYPED_TEST(MainPanelTest, ADataFolderWithoutItsSkinImagesSaysSoOnceAndTheRackDrawsAsFarAsItCan)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        bool allImages;   // else only the chain header's background
    };
    for (const Case& c : {Case{"every image", true}, Case{"the header's background", false}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> removed;
        this->prepareData = [&](const cvxTest::DataFolder& data) {
            for (const auto& entry : fs::directory_iterator(data.dir.file("skins"))) {
                const std::string ext = entry.path().extension().string();
                const bool image = ext == ".png" || ext == ".jpg" || ext == ".aeg" || ext == ".ico";
                if (image && (c.allImages || entry.path().filename() == "chainHeader_background.jpg"))
                    removed.push_back(entry.path().string());
            }
            for (const std::string& path : removed)
                fs::remove(path);
        };
        MessageLog::record();
        ZtmGUI* panel = this->openPanel("unit_height = 6\n");
        ASSERT_NE(panel, nullptr);
        // In the chain before the first rebuild with modules has run.
        auto& engine = *this->engine;
        for (const char* kind : {"fx_volume", "chorus", "fx_gr8"})
            engine.insertModuleLast(engine.findModuleCore(kind));
        this->settle(panel);
        ASSERT_TRUE(pumpUntil([&] { return !MessageLog::texts().empty(); }));
        qvxGuiTest::pump(100);
        ASSERT_EQ(MessageLog::texts().size(), 1u) << MessageLog::texts().back();
        const std::string text = MessageLog::texts().front();
        const std::vector<std::string> named = namedFiles(text);
        for (const std::string& file : named)
            EXPECT_NE(std::find(removed.begin(), removed.end(), file), removed.end()) << file << " is there";
        const std::string skins = this->data->dir.file("skins");
        EXPECT_NE(std::find(named.begin(), named.end(), skins + "/chainHeader_background.jpg"), named.end()) << text;
        EXPECT_NE(text.find("Install the whole data folder"), std::string::npos) << text;
        if (c.allImages) {
            EXPECT_EQ(text.rfind("Could not load " + std::to_string(named.size()) + " files:", 0), 0u) << text;
            for (const char* file : {"deletemodule.png", "knob_back_", "fx_gr8_background.jpg"})
                EXPECT_NE(text.find(file), std::string::npos) << file << " not named:\n" << text;
        } else {
            EXPECT_EQ(named.size(), 1u) << text;
        }
        EXPECT_EQ(panel->modulePanels().size(), 3u);

        // The header stands with its controls; the programs list shows its
        // text and, with its images, the level knob its face.
        chainHeaderPanel* header = dynamic_cast<chainHeaderPanel*>(panel->chainHeader());
        ASSERT_NE(header, nullptr);
        ASSERT_NE(header->m_pProgramList, nullptr);
        EXPECT_EQ(header->GetSize(), wxSize(750, 128));
        const wxSize size = panel->GetSize();
        const auto drawn = [&] {
            const qvxBitmap seen = qvxRackTest::screenShot(panel, size.GetWidth(), size.GetHeight());
            return unlikeTheCorner(seen, header->m_pProgramList->GetRect()) > 20 &&
                   (c.allImages || unlikeTheCorner(seen, header->m_pInputLevel->GetRect()) > 200);
        };
        EXPECT_TRUE(pumpUntil(drawn, 10000));

        // A rebuild with a new panel says at most once more.
        MessageLog::texts().clear();
        engine.insertModuleLast(engine.findModuleCore("fx_volume"));
        this->settle(panel);
        qvxGuiTest::pump(100);
        EXPECT_LE(MessageLog::texts().size(), 1u);
        this->engine->OnDestroyGUI();
        qvxGuiTest::pump(30);
    }
    qvxMessageSetPresenter(nullptr);
}

TYPED_TEST(MainPanelTest, ResourceFileFallsBackToSkinXrcAndItsLossIsSaidOnce)
{
    // The product's file is read and the fallback never is.
    this->prepareData = [](const cvxTest::DataFolder& data) {
        copySkinFile(data, "CorvaneTrion.xrc", skinWithMarker("fromProduct"));
        copySkinFile(data, "skin.xrc", skinWithMarker("fromFallback"));
    };
    ZtmGUI* panel = this->openPanel("unit_height = 3\n", false);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->emptyUnit(0), nullptr);
    EXPECT_NE(panel->emptyUnit(0)->FindWindow("fromProduct"), nullptr);
    EXPECT_EQ(panel->emptyUnit(0)->FindWindow("fromFallback"), nullptr);
    this->engine->OnDestroyGUI();

    // Only the fallback: it is read, and nobody is told.
    MessageLog::record();
    std::vector<std::string> boxes;
    qvxRackTest::ModalAnswerer answerer([&](wxDialog* d) {
        boxes.push_back(d->GetName().utf8_string());
        d->EndModal(QVX_MSG_OK);
    });
    this->prepareData = [](const cvxTest::DataFolder& data) {
        copySkinFile(data, "skin.xrc", skinWithMarker("fromFallback"));
    };
    panel = this->openPanel("unit_height = 3\n", false);
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(panel->emptyUnit(0)->FindWindow("fromFallback"), nullptr);
    qvxGuiTest::pump(100);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(MessageLog::texts().empty());
    this->engine->OnDestroyGUI();

    // Neither: the rack's own box says so once, after the build (the build
    // holds the engine lock), and every unit still stands at 750 x 64.
    this->prepareData = nullptr;
    panel = this->openPanel("unit_height = 3\n", false);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return !boxes.empty(); }, 10000));
    qvxGuiTest::pump(100);
    EXPECT_EQ(boxes.size(), 1u);
    ASSERT_NE(panel->emptyUnit(0), nullptr);
    EXPECT_EQ(panel->emptyUnit(0)->GetSize(), wxSize(750, 64));
    const auto& said = MessageLog::texts();
    EXPECT_NE(std::find(said.begin(), said.end(), "Could not load empty panel. Please check the installation."),
              said.end());
    this->engine->OnDestroyGUI();
    qvxMessageSetPresenter(nullptr);
}

TYPED_TEST(MainPanelTest, DraggingTheThumbScrollsTheContentAndAnotherThreadsRebuildRunsOnTheGuiThread)
{
    this->prepareData = [](const cvxTest::DataFolder& data) { removeSkinImage(data, "fx_volume_background.jpg"); };
    ZtmGUI* panel = this->openPanel("unit_height = 4\n");
    ASSERT_NE(panel, nullptr);
    MessageLog::record();
    auto& engine = *this->engine;
    for (int i = 0; i < 6; ++i)
        engine.insertModuleLast(engine.findModuleCore("fx_volume"));
    this->settle(panel);
    // No plate for the kind in this data folder: the slots say so in one
    // message and each stands as an empty 750 x 64 slot (its handles and
    // menu still edit the chain).
    ASSERT_EQ(panel->modulePanels().size(), 6u);
    int plates = 0;
    for (const std::string& text : MessageLog::texts())
        plates += text.rfind("Could not load file:\n\"", 0) == 0 && text.find("fx_volume_background.jpg") != std::string::npos;
    EXPECT_EQ(plates, 1);
    EXPECT_EQ(panel->modulePanels()[0]->GetSize(), wxSize(750, 64));
    EXPECT_TRUE(panel->modulePanels()[0]->onDragHandle(5));
    auto* bar = dynamic_cast<wxScrollBar*>(panel->FindWindow("scrollBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsEnabled());
    const int total = panel->chainHeader()->GetSize().GetHeight() + 6 * 64 + 64;
    EXPECT_EQ(bar->GetRange(), total);
    bar->SetThumbPosition(128);
    wxScrollEvent drag(wxEVT_SCROLL_THUMBTRACK, bar->GetId(), 128, wxVERTICAL);
    drag.SetEventObject(bar);
    bar->GetEventHandler()->ProcessEvent(drag);
    EXPECT_EQ(panel->getScrollY(), -128);
    EXPECT_EQ(panel->modulePanels().front()->GetPosition().y, panel->chainHeader()->GetSize().GetHeight() - 128);

    std::thread other([panel] { panel->refreshModuleConfiguration(false); });
    other.join();
    bar->SetScrollbar(5, 16, 50, 15);
    EXPECT_EQ(bar->GetThumbPosition(), 5) << "the rebuild ran on the calling thread";
    this->settle(panel);
    EXPECT_EQ(bar->GetThumbPosition(), 128);
    EXPECT_EQ(bar->GetRange(), total);
    qvxMessageSetPresenter(nullptr);
}

TYPED_TEST(MainPanelTest, OpenDialogsAreListedUntilEachHasClosed)
{
    ZtmGUI* panel = this->openPanel("unit_height = 2\n");
    ASSERT_NE(panel, nullptr);
    wxWindow* first = new wxWindow(this->frame, wxID_ANY);
    wxWindow* second = new wxWindow(this->frame, wxID_ANY);
    wxWindow* stranger = new wxWindow(this->frame, wxID_ANY);
    using Order = std::vector<wxWindow*>;
    for (const Order& closing : {Order{first, second}, Order{second, first}}) {
        EXPECT_FALSE(panel->hasOpenDialogs());
        panel->storeModalWindowOnStack(first);
        panel->storeModalWindowOnStack(second);
        EXPECT_TRUE(panel->hasOpenDialogs());
        panel->removeModalWindowOnStack(stranger);
        panel->removeModalWindowOnStack(closing[0]);
        EXPECT_TRUE(panel->hasOpenDialogs());
        panel->removeModalWindowOnStack(closing[0]);   // closed already: nothing changes
        EXPECT_TRUE(panel->hasOpenDialogs());
        panel->removeModalWindowOnStack(closing[1]);
        EXPECT_FALSE(panel->hasOpenDialogs());
    }
}

// An amplifier that names a default cabinet gets a convolver right after it
// loaded with that cabinet, unless the chain has a cabinet already.
TYPED_TEST(MainPanelTest, AmplifierBringsItsDefaultCabinetUnlessTheChainHasOne)
{
    ZtmGUI* panel = this->openPanel("unit_height = 4\n");
    ASSERT_NE(panel, nullptr);
    MessageLog::record();
    auto& engine = *this->engine;
    auto names = [&] {
        std::vector<std::string> out;
        for (Xi_miscCoreAccess* m : engine.getChain())
            out.push_back(m->getModuleName());
        return out;
    };
    engine.insertModuleLast(engine.findModuleCore("fx_volume"));
    engine.insertModuleLast(engine.findModuleCore("amp_01"));
    engine.insertModuleLast(engine.findModuleCore("chorus"));
    this->settle(panel);
    Xi_miscCoreAccess* amp = engine.getChain()[1];
    const std::string wish = amp->getDefaultCabinet();
    ASSERT_FALSE(wish.empty());
    EXPECT_EQ(names(), (std::vector<std::string>{"fx_volume", "amp_01", "convolver", "chorus"}));
    std::string loaded;
    EXPECT_TRUE(engine.getChain()[2]->getParameterTextLocked(116, &loaded));
    EXPECT_EQ(loaded, wish);
    EXPECT_EQ(panel->modulePanels().size(), 4u);

    // A second amplifier: the chain has its cabinet already.
    engine.insertModuleLast(engine.findModuleCore("amp_03"));
    this->settle(panel);
    EXPECT_EQ(names(), (std::vector<std::string>{"fx_volume", "amp_01", "convolver", "chorus", "amp_03"}));
    // Nor with a speaker model in place of the convolver.
    engine.clearPreset(true);
    engine.insertModuleLast(engine.findModuleCore("speaker_01"));
    engine.insertModuleLast(engine.findModuleCore("amp_01"));
    this->settle(panel);
    EXPECT_EQ(names(), (std::vector<std::string>{"speaker_01", "amp_01"}));
    qvxMessageSetPresenter(nullptr);
}

// The speaker cabinet's page buttons open the tweak dialog's pages over the
// rack, with their titles and window id; the module is prepared again after
// each (its chain position and state unchanged).
TYPED_TEST(MainPanelTest, SpeakerPanelButtonsOpenTheirTweakPages)
{
    // The speaker models the module loads and the cabinets' panel skin, from
    // the build's data folder.
    this->prepareData = [](const cvxTest::DataFolder& data) {
        const std::string install = QVX_TEST_INSTALL_DIR;
        std::filesystem::copy(install + "/speakers", data.dir.file("speakers"),
                              std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(install + "/skins/panels_cabinets.xrc", data.dir.file("skins/panels_cabinets.xrc"));
    };
    ZtmGUI* panel = this->openPanel("unit_height = 4\n");
    ASSERT_NE(panel, nullptr);
    MessageLog::record();
    auto& engine = *this->engine;
    engine.insertModuleLast(engine.findModuleCore("speaker_01"));
    this->settle(panel);
    ASSERT_EQ(panel->modulePanels().size(), 1u);
    qvxModulePanel* slot = panel->modulePanels()[0];
    std::vector<std::pair<std::string, int>> opened;
    qvxRackTest::ModalAnswerer answerer([&](wxDialog* d) {
        opened.emplace_back(d->GetTitle().utf8_string(), d->GetId());
        d->EndModal(wxID_CANCEL);
    });
    for (const char* button : {"IDS_CABINET", "IDS_SPEAKERS", "IDS_MICROPHONE"}) {
        wxWindow* b = slot->FindWindow(XRCID(button));
        ASSERT_NE(b, nullptr) << button;
        wxCommandEvent click(wxEVT_BUTTON, b->GetId());
        click.SetEventObject(b);
        slot->GetEventHandler()->ProcessEvent(click);
    }
    answerer.Stop();
    EXPECT_EQ(opened, (std::vector<std::pair<std::string, int>>{
                          {"Cabinet dimensions", 10014}, {"Speakers", 10014}, {"Microphone", 10014}}));
    ASSERT_EQ(engine.getChain().size(), 1u);
    EXPECT_TRUE(engine.getChain()[0]->isActive()) << "prepared again after the pages";
    EXPECT_EQ(engine.getSkipCounter(), 0);
    qvxMessageSetPresenter(nullptr);
}

// The engine's about box goes through the panel: the splash picture with the
// engine's lines, showing no window of its own and gone after a click. Without
// the picture no box appears.
TYPED_TEST(MainPanelTest, AboutBoxShowsTheEnginesLinesOverTheSplashPicture)
{
    this->prepareData = [](const cvxTest::DataFolder& data) { writeSkinImage(data, "splash.jpg", kBelowColour); };
    ASSERT_NE(this->openPanel("unit_height = 3\n"), nullptr);
    auto& engine = *this->engine;
    engine.OnOpenAbout(qvxWindowHandleOf(this->frame));
    ASSERT_NE(g_pQvxSplash, nullptr);
    qvxSplash* about = g_pQvxSplash;
    EXPECT_EQ(about->GetParent(), this->frame);
    const wxArrayString& lines = about->getLines();
    ASSERT_FALSE(lines.empty());
    // The product and its version.
    EXPECT_TRUE(lines[0].StartsWith(wxString::FromUTF8(engine.getVendorAndProductName() + " ")));
    bool built = false;
    for (const wxString& line : lines)
        built = built || line.StartsWith("Build date: ");
    EXPECT_TRUE(built);
    about->Destroy();
    g_pQvxSplash = nullptr;

    wxRemoveFile(wxString::FromUTF8(this->data->dir.file("skins") + "/splash.jpg"));
    engine.OnOpenAbout(qvxWindowHandleOf(this->frame));
    EXPECT_EQ(g_pQvxSplash, nullptr);
}


