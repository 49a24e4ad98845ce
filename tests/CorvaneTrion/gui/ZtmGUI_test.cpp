// The main panel in a real product engine, both precisions: its window at the
// size the engine asks for with the scroll bar at the rack's right edge, one
// panel per engine however often the GUI is asked for and a new one after it
// was destroyed, the empty units as painted, a rebuild posted from another
// thread, and the list of open dialogs.
#include "CorvaneTrion/gui/ZtmGUI.h"

#include "primitives/qvxAudioPlugin/qvxDisplayMetrics.h"
#include "primitives/qvxBitmap/qvxBitmap.h"
#include "primitives/qvxBitmap/qvxMemoryDC.h"
#include "primitives/qvxGuiHooks/qvxGuiHooks.h"
#include "primitives/qvxSplash/qvxSplash.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"
#include "tests/primitives/qvxBitmap/guiSession.h"

#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/scrolbar.h>

#include <cstdlib>
#include <memory>
#include <thread>

using namespace qvxEngineTest;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// Solid colours survive the JPEG round trip within a few steps.
const wxColour kAboveColour(200, 40, 40);
const wxColour kBelowColour(40, 60, 190);
const wxColour kBlack(0, 0, 0);

void writeSkinImage(const cvxTest::DataFolder& data, const char* name, const wxColour& colour)
{
    const std::string skins = data.dir.file("skins");
    wxMkdir(skins);
    wxImage image(ZtmGUI::kRackWidth, ZtmGUI::kUnitHeight);
    image.SetRGB(wxRect(0, 0, ZtmGUI::kRackWidth, ZtmGUI::kUnitHeight), colour.Red(), colour.Green(), colour.Blue());
    ASSERT_TRUE(image.SaveFile(skins + "/" + name, wxBITMAP_TYPE_JPEG));
}

::testing::AssertionResult near(const qvxBitmap& canvas, int x, int y, const wxColour& expected)
{
    const uint8_t* p = canvas.pixel(x, y);   // blue, green, red, alpha
    const int tolerance = 6;
    if (std::abs(p[2] - expected.Red()) <= tolerance && std::abs(p[1] - expected.Green()) <= tolerance &&
        std::abs(p[0] - expected.Blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << int(p[2]) << "," << int(p[1])
                                         << "," << int(p[0]) << ", expected " << expected.GetAsString().utf8_str();
}

template <typename P>
class MainPanelTest : public ::testing::Test {
protected:
    using Engine = CvxNative_regular<typename P::Sample, P::Quality>;

    void SetUp() override
    {
        ZtmGUI::installMaker();
        qvxInstallGuiHooks();
        frame = new wxFrame(nullptr, wxID_ANY, "rack");
        // Like the program's frame, a holder without a sizer: a frame stretches
        // its only child, a plain panel leaves its children as they are made.
        holder = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxSize(1000, 1100));
        frame->Show();
    }
    void TearDown() override
    {
        // Every panel goes before its engine: it tells the engine when it goes.
        delete frame;
        engine.reset();
        qvxRemoveGuiHooks();
        qvxSetMainPanelMaker(nullptr);
    }
    ZtmGUI* openPanel(const std::string& options)
    {
        data = std::make_unique<cvxTest::DataFolder>(options);
        if (prepareData)
            prepareData(*data);
        engine = std::make_unique<Engine>(&host);
        return dynamic_cast<ZtmGUI*>(engine->createGUI(holder));
    }

    TestWrapper host;
    std::function<void(const cvxTest::DataFolder&)> prepareData;
    std::unique_ptr<cvxTest::DataFolder> data;
    std::unique_ptr<Engine> engine;
    wxFrame* frame = nullptr;
    wxPanel* holder = nullptr;
};
TYPED_TEST_SUITE(MainPanelTest, EngineTypes);

}  // namespace

TYPED_TEST(MainPanelTest, WindowKeepsTheSizeTheEngineAsksForWithTheScrollBarAtTheRightEdge)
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
        EXPECT_EQ(bar->GetSize().GetHeight(), 64 * c.units);
        // The empty units fill the rack exactly: nothing to scroll.
        EXPECT_FALSE(bar->IsEnabled());
        EXPECT_EQ(bar->GetThumbPosition(), 0);
        EXPECT_EQ(bar->GetRange(), 100);

        // Shown, painted and laid out by the toolkit, it keeps its size.
        qvxGuiTest::pump(150);
        EXPECT_EQ(panel->GetSize(), size);
        EXPECT_EQ(panel->GetPosition(), wxPoint(0, 0));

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
    EXPECT_EQ(engine.createGUI(this->holder), first);
    EXPECT_EQ(this->holder->GetChildren().size(), 1u);
    EXPECT_EQ(wxTheApp->GetTopWindow(), first);

    // Destroyed as a window (a host's editor closing): the engine forgets it
    // and the application no longer names it as its top window.
    first->Destroy();
    EXPECT_EQ(engine.getGUIPointer(), nullptr);
    EXPECT_EQ(wxTheApp->GetTopWindow(), this->frame);
    EXPECT_TRUE(this->holder->GetChildren().empty());

    ZtmGUI* second = dynamic_cast<ZtmGUI*>(engine.createGUI(this->holder));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(engine.getGUIPointer(), second);
    EXPECT_EQ(this->holder->GetChildren().size(), 1u);

    // Through the engine's own teardown.
    engine.OnDestroyGUI();
    EXPECT_EQ(engine.getGUIPointer(), nullptr);
    EXPECT_TRUE(this->holder->GetChildren().empty());

    // With the window that holds it.
    ASSERT_NE(engine.createGUI(this->holder), nullptr);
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

TYPED_TEST(MainPanelTest, EmptyUnitsShowTheirImagesAndBlackWhereOneIsMissing)
{
    struct Case {
        const char* name;
        bool above;
        bool below;
    };
    for (const Case& c : {Case{"both images", true, true}, Case{"only the first unit's", true, false},
                          Case{"only the others'", false, true}, Case{"no images", false, false}}) {
        SCOPED_TRACE(c.name);
        this->prepareData = [&](const cvxTest::DataFolder& data) {
            if (c.above)
                writeSkinImage(data, "empty_above.jpg", kAboveColour);
            if (c.below)
                writeSkinImage(data, "empty_below.jpg", kBelowColour);
        };
        ZtmGUI* panel = this->openPanel("unit_height = 3\n");
        ASSERT_NE(panel, nullptr);
        qvxBitmap canvas(panel->GetSize().GetWidth(), panel->GetSize().GetHeight());
        canvas.fillColour(wxColour(255, 255, 255), true);
        {
            qvxMemoryDC dc(&canvas);
            panel->paintRack(dc);
        }
        const wxColour above = c.above ? kAboveColour : kBlack;
        const wxColour below = c.below ? kBelowColour : kBlack;
        for (int x : {0, 375, ZtmGUI::kRackWidth - 1}) {
            EXPECT_TRUE(near(canvas, x, 0, above));
            EXPECT_TRUE(near(canvas, x, 63, above));
            EXPECT_TRUE(near(canvas, x, 64, below));
            EXPECT_TRUE(near(canvas, x, 191, below));
        }
        // Under the scroll bar nothing is drawn but black.
        EXPECT_TRUE(near(canvas, ZtmGUI::kRackWidth, 100, kBlack));
        this->engine->OnDestroyGUI();
    }
}

TYPED_TEST(MainPanelTest, RebuildAskedOnAnotherThreadRunsOnTheGuiThread)
{
    ZtmGUI* panel = this->openPanel("unit_height = 4\n");
    ASSERT_NE(panel, nullptr);
    auto* bar = dynamic_cast<wxScrollBar*>(panel->FindWindow("scrollBar"));
    ASSERT_NE(bar, nullptr);
    bar->Enable(true);
    bar->SetScrollbar(5, 16, 50, 15);

    std::thread other([panel] { panel->refreshModuleConfiguration(false); });
    other.join();
    EXPECT_EQ(bar->GetThumbPosition(), 5) << "the rebuild ran on the calling thread";
    qvxGuiTest::pump(100);
    EXPECT_EQ(bar->GetThumbPosition(), 0);
    EXPECT_EQ(bar->GetRange(), 100);
    EXPECT_FALSE(bar->IsEnabled());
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

// The engine's about box goes through the panel: the splash picture with the
// engine's lines, showing no window of its own and gone after a click. Without
// the picture no box appears.
TYPED_TEST(MainPanelTest, AboutBoxShowsTheEnginesLinesOverTheSplashPicture)
{
    this->prepareData = [](const cvxTest::DataFolder& data) { writeSkinImage(data, "splash.jpg", kBelowColour); };
    ASSERT_NE(this->openPanel("unit_height = 3\n"), nullptr);
    auto& engine = *this->engine;
    engine.OnOpenAbout(this->frame);
    ASSERT_NE(g_pQvxSplash, nullptr);
    qvxSplash* about = g_pQvxSplash;
    EXPECT_EQ(about->GetParent(), this->frame);
    const wxArrayString& lines = about->getLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], wxString::FromUTF8(engine.getVendorAndProductName()));
    bool built = false;
    for (const wxString& line : lines)
        built = built || line.StartsWith("Build date: ");
    EXPECT_TRUE(built);
    about->Destroy();
    g_pQvxSplash = nullptr;

    wxRemoveFile(wxString::FromUTF8(this->data->dir.file("skins") + "/splash.jpg"));
    engine.OnOpenAbout(this->frame);
    EXPECT_EQ(g_pQvxSplash, nullptr);
}
