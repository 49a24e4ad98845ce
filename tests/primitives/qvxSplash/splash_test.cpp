// The splash window on a real X server: text colour, wrapping, formatting
// codes, its timing, and the orphaned second splash.
#include "primitives/qvxBitmap/qvxBitmap.h"
#include "primitives/qvxSplash/qvxSplash.h"
#include "tests/primitives/qvxBitmap/bitmapTestSupport.h"
#include "tests/primitives/qvxBitmap/guiSession.h"
#include "tests/support/qvxTestSupport.h"

#include <wx/frame.h>

using namespace qvxBitmapTest;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

std::string picture(const qvxTest::TempDir& dir, Px colour, int w = 400, int h = 300)
{
    qvxBitmap b(w, h);
    fill(b, colour);
    const std::string path = dir.file("splash.png");
    EXPECT_TRUE(b.toImage().SaveFile(path, wxBITMAP_TYPE_PNG));
    return path;
}

// Destroyed windows go at idle time; this tells when.
struct Watch {
    explicit Watch(wxWindow* w)
    {
        w->Bind(wxEVT_DESTROY, [this, w](wxWindowDestroyEvent& e) {
            if (e.GetEventObject() == w)
                gone = true;
            e.Skip();
        });
    }
    bool gone = false;
};

}  // namespace

TEST(Splash, TextColourReadsOverThePicture)
{
    struct Case {
        Px picture;
        wxColour text;
    } cases[] = {
        {{255, 255, 255, 255}, wxColour(0, 0, 0)},
        {{0, 0, 0, 255}, wxColour(255, 255, 255)},
        {{128, 128, 128, 255}, wxColour(0, 0, 0)},
        {{40, 40, 200, 255}, wxColour(255, 156, 156)},   // P 93, lift 209: 200 - 93 + 209 held to 255
    };
    for (const Case& c : cases) {
        qvxBitmap b(400, 300);
        fill(b, c.picture);
        EXPECT_EQ(qvxSplash::textColourFor(b), c.text);
    }
}

TEST(Splash, WrappingAndCodes)
{
    const int n = qvxSplash::lineLength(400, 7.0);
    EXPECT_EQ(n, 47);
    wxArrayString lines;
    qvxSplash::wrapInto(lines, wxString(56, 'x'), n);
    EXPECT_EQ(lines.size(), 1u);
    lines.clear();
    qvxSplash::wrapInto(lines, wxString(57, 'x'), n);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].length(), 47u);
    lines.clear();
    // Cut before the last blank; the blank starts the next piece.
    qvxSplash::wrapInto(lines, wxString(40, 'a') + " " + wxString(30, 'b'), n);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], wxString(40, 'a'));
    EXPECT_EQ(lines[1], " " + wxString(30, 'b'));
    lines.clear();
    // A blank at the very start cannot be cut before: the run is cut at n.
    qvxSplash::wrapInto(lines, " " + wxString(80, 'c'), n);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(qvxSplash::lineLength(10, 7.0), 0);

    int size = 0;
    bool bold = false;
    EXPECT_EQ(qvxSplash::parseCodes("(BOLD)(+2)Title", &size, &bold), "Title");
    EXPECT_EQ(size, 14);
    EXPECT_TRUE(bold);
    EXPECT_EQ(qvxSplash::parseCodes("(-1)(-2)small(-1)", &size, &bold), "small");
    EXPECT_EQ(size, 9);
    EXPECT_FALSE(bold);
    qvxSplash::parseCodes("(+1)(+2)", &size, &bold);
    EXPECT_EQ(size, 15);
}

TEST(Splash, LinesTimingAndParent)
{
    qvxTest::TempDir dir;
    auto* parent = new wxFrame(nullptr, wxID_ANY, "main");
    auto* splash = new qvxSplash(parent, picture(dir, {255, 255, 255, 255}), 150, 400);
    Watch watch(splash);
    EXPECT_EQ(g_pQvxSplash, splash);
    EXPECT_EQ(splash->GetClientSize(), wxSize(400, 300));
    EXPECT_GT(splash->getAverageCharWidth(), 3.0f);
    splash->replaceLastLine("first");   // nothing yet: appends
    EXPECT_EQ(splash->getLines().size(), 1u);
    for (int i = 0; i < 40; ++i)
        splash->addLine(wxString::Format("line %d", i));
    EXPECT_EQ(splash->getLines().size(), 32u);
    EXPECT_EQ(splash->getLines().back(), "line 39");
    splash->replaceLastLine("(BOLD)done");
    EXPECT_EQ(splash->getLines().back(), "(BOLD)done");

    EXPECT_FALSE(parent->IsShown());
    qvxGuiTest::pump(250);
    EXPECT_TRUE(parent->IsShown());     // after the show delay
    EXPECT_FALSE(watch.gone);
    qvxGuiTest::pump(400);
    EXPECT_TRUE(watch.gone);            // after the close delay
    EXPECT_EQ(g_pQvxSplash, nullptr);
    parent->Destroy();
    qvxGuiTest::pump(20);
}

TEST(Splash, ClosedEarlyStillShowsTheParentAndAMissingPictureClosesAtOnce)
{
    qvxTest::TempDir dir;
    auto* parent = new wxFrame(nullptr, wxID_ANY, "main");
    auto* splash = new qvxSplash(parent, picture(dir, {0, 0, 0, 255}), 5000, 60000);
    Watch watch(splash);
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    splash->GetEventHandler()->ProcessEvent(click);
    qvxGuiTest::pump(50);
    EXPECT_TRUE(watch.gone);
    EXPECT_TRUE(parent->IsShown());
    EXPECT_EQ(g_pQvxSplash, nullptr);

    auto* broken = new qvxSplash(nullptr, dir.file("none.jpg"), -1, 1000);
    Watch brokenWatch(broken);
    EXPECT_EQ(g_pQvxSplash, nullptr);
    qvxGuiTest::pump(50);
    EXPECT_TRUE(brokenWatch.gone);
    parent->Destroy();
    qvxGuiTest::pump(20);
}

TEST(Splash, TheOrphanedSecondSplashOnlyClosesByAClick)
{
    qvxTest::TempDir dir;
    const std::string path = picture(dir, {200, 200, 200, 255});
    auto* first = new qvxSplash(nullptr, path, -1, 200);
    auto* second = new qvxSplash(nullptr, path, -1, 60000);
    Watch firstWatch(first), secondWatch(second);
    EXPECT_EQ(g_pQvxSplash, second);
    qvxGuiTest::pump(400);               // the first expires and clears the pointer
    EXPECT_TRUE(firstWatch.gone);
    EXPECT_EQ(g_pQvxSplash, nullptr);
    EXPECT_FALSE(secondWatch.gone);      // orphaned: it only ticks
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    second->GetEventHandler()->ProcessEvent(click);
    qvxGuiTest::pump(50);
    EXPECT_TRUE(secondWatch.gone);
}
