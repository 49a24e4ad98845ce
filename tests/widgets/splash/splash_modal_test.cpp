// The splash and a question that waits for the player: while a modal dialog
// is up, the splash, which otherwise keeps itself on top, stays below it.
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/splash/qvxSplash.h"
#include "tests/widgets/bitmaps/bitmapTestSupport.h"
#include "tests/widgets/bitmaps/guiSession.h"
#include "tests/support/qvxTestSupport.h"

#include <X11/Xlib.h>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <string>
#include <vector>

using namespace qvxBitmapTest;

namespace {

const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);

// The titles of the top-level windows from the bottom of the X server's
// stacking order to its top.
std::vector<std::string> stackingBottomUp()
{
    std::vector<std::string> titles;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return titles;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned k = 0; k < count; ++k) {
            XWindowAttributes a;
            char* name = nullptr;
            if (XGetWindowAttributes(display, children[k], &a) && a.map_state == IsViewable &&
                XFetchName(display, children[k], &name) && name) {
                titles.push_back(name);
                XFree(name);
            }
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(display);
    return titles;
}

int indexOf(const std::vector<std::string>& titles, const std::string& title)
{
    for (size_t k = 0; k < titles.size(); ++k)
        if (titles[k] == title)
            return int(k);
    return -1;
}

}  // namespace

TEST(SplashAndModalDialog, TheSplashStaysBelowAWaitingDialog)
{
    qvxTest::TempDir dir;
    qvxBitmap b(400, 300);
    fill(b, Px{200, 200, 200, 255});
    const std::string image = dir.file("splash.png");
    ASSERT_TRUE(b.toImage().SaveFile(image, wxBITMAP_TYPE_PNG));

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Frame", wxPoint(0, 0), wxSize(600, 500));
    frame->Show();
    auto* splash = new qvxSplash(frame, wxString::FromUTF8(image), -1, 60000);
    ASSERT_EQ(g_pQvxSplash, splash);
    EXPECT_FALSE(qvxSplash::questionWaiting());

    auto* question = new wxDialog(frame, wxID_ANY, "Question", wxDefaultPosition, wxSize(300, 200));
    wxDialog& dialog = *question;
    int splashTicks = 0;
    splash->Bind(wxEVT_TIMER, [&](wxTimerEvent& e) {
        ++splashTicks;
        e.Skip();
    });
    bool waiting = false;
    std::vector<std::string> stacking;
    // Inside the dialog's loop: let the splash tick a few times (each tick
    // used to raise it), then read the stacking order and answer.
    wxTimer look;
    wxStopWatch clock;
    int ticksAtShow = -1;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (!dialog.IsShown())
            return;
        if (ticksAtShow < 0)
            ticksAtShow = splashTicks;
        if (splashTicks - ticksAtShow < 5 && clock.Time() < 30000)
            return;
        waiting = qvxSplash::questionWaiting();
        stacking = stackingBottomUp();
        dialog.EndModal(wxID_OK);
    });
    look.Start(50);
    dialog.ShowModal();
    look.Stop();

    EXPECT_TRUE(waiting);
    EXPECT_GE(splashTicks - ticksAtShow, 5) << "the splash did not tick while the dialog waited";
    const int splashAt = indexOf(stacking, "Splash"), dialogAt = indexOf(stacking, "Question");
    ASSERT_GE(splashAt, 0);
    ASSERT_GE(dialogAt, 0);
    EXPECT_GT(dialogAt, splashAt) << "the splash covers the dialog that waits for an answer";
    EXPECT_FALSE(qvxSplash::questionWaiting());

    question->Destroy();
    splash->Destroy();
    frame->Destroy();
    qvxGuiTest::pump(50);
}
