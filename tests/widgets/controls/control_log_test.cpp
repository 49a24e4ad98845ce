// What the control base and the slider write to the session log. One
// session log per process, hence an executable of its own.
#include "base/core/qvxAppPaths.h"
#include "base/message/qvxPathReports.h"
#include "widgets/controls/qvxControl.h"
#include "base/message/qvxLog.h"
#include "widgets/controls/qvxSlider.h"
#include "tests/widgets/bitmaps/guiSession.h"
#include "tests/support/qvxTestSupport.h"

#include <wx/frame.h>

#include <limits>

namespace {

// Gives a control bad numbers and mouse events out of order, and a slider a skin folder without
// images, then counts the rows they left in the session log. The log starts before the first
// control exists and stops before its page is read, with the window destroyed in between. The
// variable is here for its initialiser, which registers the GUI session before main runs the
// tests; googletest then owns the object.
const auto* g_session = ::testing::AddGlobalTestEnvironment(new qvxGuiTest::GuiSession);


}  // namespace

TEST(ControlLog, NumberChecksMouseRepairsAndMissingImages)
{
    qvxTest::TempDir dir;
    // The folder is set up before the log starts, since the page is later read from it as
    // Session.htm.
    qvxTest::useRegistry(dir, dir.path());
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    ASSERT_TRUE(qvxStartSessionLog("controls"));

    auto* frame = new wxFrame(nullptr, wxID_ANY, "log");
    auto* c = new qvxControl(frame, wxID_ANY);
    c->setMin(0);
    c->setMax(1);
    // Three bad values, three different messages. NaN is replaced by 0.5, which lies inside 0 to
    // 1, so the range does not change it further.
    c->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(c->getValue(), 0.5f);
    c->setValue(std::numeric_limits<float>::infinity());
    c->setValue(std::numeric_limits<float>::denorm_min());
    c->m_captureMouse = false;
    // A release with no press before it, which accounts for the "Mouse was not clicked" row.
    wxMouseEvent up(wxEVT_LEFT_UP);
    c->GetEventHandler()->ProcessEvent(up);
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    c->GetEventHandler()->ProcessEvent(down);
    // A mouse event made by hand has its left button up unless told otherwise, so this motion
    // after a press shows that the release was lost.
    wxMouseEvent motion(wxEVT_MOTION);   // the button is not down any more
    c->GetEventHandler()->ProcessEvent(motion);

    auto* s = new qvxSlider(frame, wxID_ANY);
    s->setBitmapPath("skins/none");
    // The type becomes part of the image names: 3 leads to slider_3_top.png and
    // slider_3_bottom.png below.
    s->setType(3);
    frame->Destroy();
    // Destroy only queues a top-level window for deletion. The loop has to run for the window and
    // its controls to go while the log is still open.
    qvxGuiTest::pump(20);
    qvxStopSessionLog();

    const std::string page = qvxTest::readFile(dir.file("Session.htm"));
    // The counts are exact, so a message written twice fails as much as one left out.
    EXPECT_EQ(qvxTest::occurrences(page, "Number was NAN"), 1u);
    EXPECT_EQ(qvxTest::occurrences(page, "Number was not finite"), 1u);
    EXPECT_EQ(qvxTest::occurrences(page, "Number was denormal"), 1u);
    EXPECT_EQ(qvxTest::occurrences(page, "Mouse was not clicked"), 1u);
    EXPECT_EQ(qvxTest::occurrences(page, "Missing a mouse up event. Forcing..."), 1u);
    EXPECT_EQ(qvxTest::occurrences(page, "skins/none/slider_3_top.png is missing or unreadable"), 1u);
    EXPECT_EQ(qvxTest::occurrences(page, "skins/none/slider_3_bottom.png is missing or unreadable"), 1u);
    // Both sliders' images, the same row twice in a row: written once and
    // counted.
    EXPECT_EQ(qvxTest::occurrences(page, "Could not access raw data of bitmap"), 1u);
    EXPECT_EQ(qvxTest::occurrences(page, "Last message repeated 1 time"), 1u);
}
