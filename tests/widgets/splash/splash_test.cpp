// The splash window on a real X server: text colour, wrapping, formatting
// codes, the layout of lines below the emblem, its timing, the orphaned
// second splash, the picture as the X server shows it, and two splashes on
// the screen at once. Each test starts with no window and leaves none.
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/splash/qvxSplash.h"
#include "tests/widgets/bitmaps/bitmapTestSupport.h"
#include "tests/widgets/bitmaps/guiSession.h"
#include "tests/support/qvxGuiPump.h"
#include "tests/support/qvxScreenPixels.h"
#include "tests/support/qvxTestSupport.h"

#include <wx/frame.h>
#include <wx/stopwatch.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

using namespace qvxBitmapTest;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// Deadline of every wait for the toolkit: generous, as a busy machine may
// hold a window test up for seconds; a test that passes never waits it out.
constexpr int kDeadlineMs = 30000;

std::string picture(const qvxTest::TempDir& dir, Px colour, int w = 400, int h = 300)
{
    qvxBitmap b(w, h);
    fill(b, colour);
    const std::string path = dir.file("splash.png");
    EXPECT_TRUE(b.toImage().SaveFile(path, wxBITMAP_TYPE_PNG));
    return path;
}

// The build's own splash picture, drawn by the skin generator into the
// installation folder beside the test programs.
std::string shippedSplashPicture()
{
    namespace fs = std::filesystem;
    return (fs::canonical("/proc/self/exe").parent_path().parent_path() / "share/CorvaneTrion/skins/splash.jpg").string();
}

// Destroyed windows go at idle time; this tells when, and what the clock
// read then. What the handlers write is shared with them, so a window that
// outlives a failed test writes into nothing that has gone.
class Watch {
public:
    explicit Watch(wxWindow* w, std::shared_ptr<wxStopWatch> clock = nullptr) : m_state(std::make_shared<State>())
    {
        w->Bind(wxEVT_DESTROY, [state = m_state, w, clock](wxWindowDestroyEvent& e) {
            if (e.GetEventObject() == w) {
                state->gone = true;
                state->goneAt = clock ? clock->Time() : 0;
            }
            e.Skip();
        });
    }
    bool gone() const { return m_state->gone; }
    long goneAt() const { return m_state->goneAt; }

private:
    struct State {
        bool gone = false;
        long goneAt = 0;
    };
    std::shared_ptr<State> m_state;
};

// Counts the events of one type a window receives (and lets them go on).
template <typename Event>
std::shared_ptr<int> countEvents(wxWindow* w, const wxEventTypeTag<Event>& type)
{
    auto count = std::make_shared<int>(0);
    w->Bind(type, [count](Event& e) {
        ++*count;
        e.Skip();
    });
    return count;
}

class Splash : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(wxTopLevelWindows.empty()) << "a window was left from before";
        ASSERT_EQ(g_pQvxSplash, nullptr);
    }
    void TearDown() override
    {
        EXPECT_TRUE(qvxGuiPump::closeAllWindows(kDeadlineMs)) << "windows still there after the deadline";
        g_pQvxSplash = nullptr;
    }
};

TEST_F(Splash, TextColourReadsOverThePicture)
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

TEST_F(Splash, WrappingAndCodes)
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

TEST_F(Splash, LinesTimingAndParent)
{
    qvxTest::TempDir dir;
    auto* parent = new wxFrame(nullptr, wxID_ANY, "main");
    auto clock = std::make_shared<wxStopWatch>();
    auto* splash = new qvxSplash(parent, picture(dir, {255, 255, 255, 255}), 150, 400);
    Watch watch(splash, clock);
    auto shownAt = std::make_shared<long>(-1);
    parent->Bind(wxEVT_SHOW, [shownAt, clock](wxShowEvent& e) {
        if (e.IsShown() && *shownAt < 0)
            *shownAt = clock->Time();
        e.Skip();
    });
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

    // The parent shows after the show delay, the splash closes after the
    // close delay; a slow machine may see both in one tick, never earlier.
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return watch.gone(); }, kDeadlineMs));
    EXPECT_TRUE(parent->IsShown());
    EXPECT_GE(*shownAt, 150);
    EXPECT_GE(watch.goneAt(), 400);
    EXPECT_GE(watch.goneAt(), *shownAt);
    EXPECT_EQ(g_pQvxSplash, nullptr);
}

TEST_F(Splash, ClosedEarlyStillShowsTheParentAndAMissingPictureClosesAtOnce)
{
    qvxTest::TempDir dir;
    auto* parent = new wxFrame(nullptr, wxID_ANY, "main");
    auto* splash = new qvxSplash(parent, picture(dir, {0, 0, 0, 255}), 5000, 60000);
    Watch watch(splash);
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    splash->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(splash->IsShown()) << "a closed splash leaves the screen at once";
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return watch.gone(); }, kDeadlineMs));
    EXPECT_TRUE(parent->IsShown());
    EXPECT_EQ(g_pQvxSplash, nullptr);

    auto* broken = new qvxSplash(nullptr, dir.file("none.jpg"), -1, 1000);
    Watch brokenWatch(broken);
    EXPECT_EQ(g_pQvxSplash, nullptr);
    EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return brokenWatch.gone(); }, kDeadlineMs));
}

// A parent that is destroyed takes its splashes along and is not shown on
// its way out; a window that closes its splashes first does not show either.
TEST_F(Splash, AParentThatGoesIsNotShownByItsSplash)
{
    qvxTest::TempDir dir;
    const std::string path = picture(dir, {0, 0, 0, 255});
    for (const bool closedFirst : {false, true}) {
        SCOPED_TRACE(closedFirst ? "splashes closed by the parent" : "parent destroyed");
        auto* parent = new wxFrame(nullptr, wxID_ANY, "main");
        auto shown = std::make_shared<bool>(false);
        parent->Bind(wxEVT_SHOW, [shown](wxShowEvent& e) {
            *shown = *shown || e.IsShown();
            e.Skip();
        });
        auto* splash = new qvxSplash(parent, path, 5000, 60000);
        auto* about = new qvxSplash(parent, path, -1, 60000);
        Watch parentWatch(parent), splashWatch(splash), aboutWatch(about);
        if (closedFirst) {
            qvxSplash::closeSplashesOf(parent);
            EXPECT_FALSE(splash->IsShown());
            EXPECT_FALSE(about->IsShown());
            EXPECT_EQ(g_pQvxSplash, nullptr);
        }
        parent->Destroy();
        ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return parentWatch.gone() && splashWatch.gone() && aboutWatch.gone(); },
                                          kDeadlineMs));
        EXPECT_FALSE(*shown);
        EXPECT_EQ(g_pQvxSplash, nullptr);
    }
}

TEST_F(Splash, TheOrphanedSecondSplashOnlyClosesByAClick)
{
    qvxTest::TempDir dir;
    const std::string path = picture(dir, {200, 200, 200, 255});
    auto* first = new qvxSplash(nullptr, path, -1, 200);
    auto* second = new qvxSplash(nullptr, path, -1, 60000);
    Watch firstWatch(first), secondWatch(second);
    EXPECT_EQ(g_pQvxSplash, second);
    // The first expires and clears the pointer.
    ASSERT_TRUE(qvxGuiPump::pumpUntil([&] { return firstWatch.gone(); }, kDeadlineMs));
    EXPECT_EQ(g_pQvxSplash, nullptr);
    qvxGuiPump::dispatchFor(300);
    EXPECT_FALSE(secondWatch.gone());      // orphaned: it only ticks
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    second->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(qvxGuiPump::pumpUntil([&] { return secondWatch.gone(); }, kDeadlineMs));
}

// With no window manager nothing stops two windows that each take the focus
// back when they lose it: they pass it to and fro thousands of times a
// second, the event queue never runs dry, and the idle time at which closed
// windows are deleted never comes. Events are dispatched here without idle
// time, as in such a queue.
TEST_F(Splash, TwoSplashesDoNotPassTheFocusToAndFro)
{
    qvxTest::TempDir dir;
    const std::string path = picture(dir, {90, 90, 90, 255});

    // As the frame's splash and an about box: both tick, the newer one is
    // addressed. Each tick may move the focus once; nothing else does.
    auto* older = new qvxSplash(nullptr, path, -1, 60000);
    auto* newer = new qvxSplash(nullptr, path, -1, 60000);
    const auto olderChanges = countEvents(older, wxEVT_ACTIVATE);
    const auto newerChanges = countEvents(newer, wxEVT_ACTIVATE);
    const auto olderTicks = countEvents(older, wxEVT_TIMER);
    const auto newerTicks = countEvents(newer, wxEVT_TIMER);
    qvxGuiPump::dispatchFor(1000, false);
    const int changes = *olderChanges + *newerChanges, ticks = *olderTicks + *newerTicks;
    std::printf("two ticking splashes: %d activation changes in %d ticks\n", changes, ticks);
    EXPECT_LE(changes, 4 * ticks + 20);

    // As the test program was left: one splash expired and closed but not
    // yet deleted, the others orphaned by it. None takes the top back now;
    // the few changes allowed are those a busy X server delivers late.
    auto* expired = new qvxSplash(nullptr, path, -1, 100);
    const auto expiredChanges = countEvents(expired, wxEVT_ACTIVATE);
    ASSERT_TRUE(qvxGuiPump::pumpUntil([] { return g_pQvxSplash == nullptr; }, kDeadlineMs, false));
    EXPECT_FALSE(expired->IsShown()) << "a closed splash leaves the screen at once";
    const int before = *olderChanges + *newerChanges + *expiredChanges;
    qvxGuiPump::dispatchFor(1500, false);
    const int after = *olderChanges + *newerChanges + *expiredChanges - before;
    std::printf("expired and orphaned splashes: %d activation changes\n", after);
    EXPECT_LE(after, 20);
}

// Lines as long and as many as the about box's: the product, build facts,
// the library credits and the thanks.
wxArrayString aboutLikeLines()
{
    wxArrayString lines;
    for (const char* line :
         {"Tolvik Electronics Corvane Trion", "Build date: Dec 19 2026", "(c) 2026 Tolvik Electronics", " ",
          "Built with wxWidgets 3.2.2", "64 bit DSP / x86_64 binary", " "})
        lines.Add(line);
    wxString credits;
    for (int i = 0; i < 6; ++i)
        credits += "This program uses several libraries (copyright their authors and teams), with thanks. ";
    qvxSplash::wrapInto(lines, credits, qvxSplash::lineLength(500, 6.5));
    lines.Add(" ");
    qvxSplash::wrapInto(lines, "Thanks to everyone who played through the early builds and told us how it sounded.",
                        qvxSplash::lineLength(500, 6.5));
    return lines;
}

// Whatever the font, every line keeps inside the text area (below the
// emblem, inside the margins) and no two lines share a pixel row; with a
// font so large that not all fit, the newest lines stay and the oldest go.
// Lines too wide for the width are wrapped again where they measure so.
TEST_F(Splash, LayoutKeepsEveryLineInsideTheTextArea)
{
    struct Case {
        const char* font;
        double charWidth;
        int lineHeight;
        bool allFit;
    } cases[] = {
        {"narrow", 5.0, 12, true},
        {"ordinary", 7.0, 15, true},
        {"wide", 11.0, 15, true},        // wrapped again and set smaller
        {"very wide", 19.0, 15, false},
        {"very tall", 7.0, 40, false},
    };
    const int width = 500, height = 420, top = qvxSplash::textAreaTop(height);
    const wxArrayString lines = aboutLikeLines();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        // Extents grow with the size as a real font's do.
        const qvxSplash::Measure measure = [&](const wxString& text, int size, bool bold) {
            const double scale = size / 12.0 * (bold ? 1.1 : 1.0);
            return wxSize(int(text.length() * c.charWidth * scale), int(c.lineHeight * scale));
        };
        for (bool centred : {false, true}) {
            const auto placed = qvxSplash::layoutLines(lines, width, height, centred, measure);
            ASSERT_FALSE(placed.empty());
            // Read top down, the pieces give back all the text, or its newest part.
            wxString all, shown;
            for (const wxString& line : lines)
                all += line;
            for (auto p = placed.rbegin(); p != placed.rend(); ++p)
                shown += p->text;
            if (c.allFit)
                EXPECT_EQ(shown, all);
            else
                EXPECT_TRUE(shown.length() < all.length() && all.EndsWith(shown)) << shown;
            int above = height - 5;
            for (const qvxSplash::Placement& p : placed) {
                EXPECT_GE(p.box.GetTop(), top) << p.text;
                EXPECT_LE(p.box.GetBottom(), above - 1) << p.text;
                EXPECT_GE(p.box.GetLeft(), 10) << p.text;
                EXPECT_LE(p.box.GetRight(), width - 10) << p.text;
                EXPECT_EQ(p.box.GetSize(), measure(p.text, p.size, p.bold));
                above = p.box.GetTop();
            }
        }
    }
}

// Text pixels on the screen over a picture: those far from the picture's own.
struct Ink {
    int pixels = 0, inEmblem = 0, highest = 1 << 30, runs = 0;   // runs of inked rows: one per line drawn
};

// The ink the splash shows, once the margin left of all text shows the
// picture and two read-backs in a row find the same ink.
Ink settledInk(qvxSplash* splash, const wxImage& picture)
{
    const int top = qvxSplash::textAreaTop(picture.GetHeight());
    Ink ink;
    int before = -1;
    const bool drawn = qvxGuiPump::pumpUntil(
        [&] {
            const wxImage shot = qvxScreen::grab(wxRect(splash->ClientToScreen(wxPoint(0, 0)), splash->GetClientSize()));
            if (!shot.IsOk())
                return false;
            const wxRect margin(2, 2, 6, picture.GetHeight() - 4);
            if (qvxScreen::largest(qvxScreen::meanDifference(shot, picture, margin)) > 3.0)
                return false;
            ink = Ink();
            std::vector<bool> row(size_t(picture.GetHeight()), false);
            // The frame line round the picture is left out.
            for (int y = 2; y < picture.GetHeight() - 2; ++y)
                for (int x = 2; x < picture.GetWidth() - 2; ++x) {
                    const int d = std::abs(shot.GetRed(x, y) - picture.GetRed(x, y)) +
                                  std::abs(shot.GetGreen(x, y) - picture.GetGreen(x, y)) +
                                  std::abs(shot.GetBlue(x, y) - picture.GetBlue(x, y));
                    if (d < 90)
                        continue;
                    ++ink.pixels;
                    ink.inEmblem += y < top;
                    ink.highest = std::min(ink.highest, y);
                    row[size_t(y)] = true;
                }
            for (size_t y = 1; y < row.size(); ++y)
                ink.runs += row[y] && !row[y - 1];
            const bool settled = ink.pixels > 0 && ink.pixels == before;
            before = ink.pixels;
            return settled;
        },
        kDeadlineMs);
    EXPECT_TRUE(drawn) << "no text on the screen";
    std::printf("splash text: %d pixels, topmost row %d, emblem ends at row %d, %d lines\n", ink.pixels, ink.highest,
                top, ink.runs);
    return ink;
}

// On the screen, over the build's own picture: the about box's lines are
// all drawn and change no pixel of its emblem, and neither do as many
// start-up lines as the splash keeps.
TEST_F(Splash, TextNeverTouchesTheEmblemOnTheScreen)
{
    const std::string path = shippedSplashPicture();
    const wxImage image(path, wxBITMAP_TYPE_JPEG);
    ASSERT_TRUE(image.IsOk()) << path << " is not the build's splash picture (the qvx_skins target draws it)";
    auto* splash = new qvxSplash(nullptr, path, -1, 60000);
    ASSERT_EQ(g_pQvxSplash, splash);
    const wxArrayString lines = aboutLikeLines();
    for (const wxString& line : lines)
        splash->addLine(line);
    size_t printed = 0;
    for (const wxString& line : lines)
        printed += !wxString(line).Trim().empty();
    const Ink about = settledInk(splash, image);
    EXPECT_EQ(about.inEmblem, 0) << "the topmost text row is " << about.highest;
    EXPECT_GE(size_t(about.runs), printed);

    for (int i = 0; i < 32; ++i)
        splash->addLine(wxString::Format("(BOLD)Opening MIDI input %d", i));
    const Ink full = settledInk(splash, image);
    EXPECT_EQ(full.inEmblem, 0) << "the topmost text row is " << full.highest;
}

TEST_F(Splash, TheScreenShowsThePicture)
{
    const std::string path = shippedSplashPicture();
    const wxImage image(path, wxBITMAP_TYPE_JPEG);
    ASSERT_TRUE(image.IsOk()) << path << " is not the build's splash picture (the qvx_skins target draws it)";
    auto* splash = new qvxSplash(nullptr, path, -1, 60000);
    ASSERT_EQ(g_pQvxSplash, splash);
    ASSERT_EQ(splash->GetClientSize(), image.GetSize());

    // Read back from the X server until it shows the picture; the frame line
    // the splash draws round it is left out.
    const wxRect inside(2, 2, image.GetWidth() - 4, image.GetHeight() - 4);
    double difference = -1.0;
    const bool shown = qvxGuiPump::pumpUntil(
        [&] {
            const wxRect onScreen(splash->ClientToScreen(wxPoint(0, 0)), splash->GetClientSize());
            difference = qvxScreen::largest(qvxScreen::meanDifference(qvxScreen::grab(onScreen), image, inside));
            return difference >= 0.0 && difference < 2.0;
        },
        kDeadlineMs);
    std::printf("splash on the screen: mean absolute difference %.3f per channel\n", difference);
    EXPECT_TRUE(shown) << "the screen differs from the picture by " << difference << " per channel";
}

}  // namespace
