// What the bitmap object and the shared table write to the session log.
// One session log per process, hence an executable of its own.
#include "tests/widgets/bitmaps/bitmapTestSupport.h"

#include "base/core/qvxAppPaths.h"
#include "base/message/qvxPathReports.h"
#include "base/message/qvxLog.h"
#include "tests/support/qvxTestSupport.h"

using namespace qvxBitmapTest;

namespace {
// The variable exists only so that the call runs during static initialisation, before the tests
// start. GoogleTest takes ownership of the environment, so nothing here deletes it.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new Headless);
}

TEST(BitmapLog, ExactTexts)
{
    qvxTest::TempDir dir;
    // The registry is pointed at the temporary folder before the log starts, because the page is
    // read back from that folder at the end.
    qvxTest::useRegistry(dir, dir.path());
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    ASSERT_TRUE(qvxStartSessionLog("bitmaps"));

    qvxBitmap tooWide(40000, 2);
    qvxBitmap png(3, 2);
    ASSERT_TRUE(png.toImage().SaveFile(dir.file("ok.png"), wxBITMAP_TYPE_PNG));
    qvxBitmap loaded(wxString(dir.file("ok.png")), qvxBitmap::kAnyType);
    qvxBitmap missing(wxString(dir.file("gone.png")), qvxBitmap::kAnyType);
    // This loads the file and enters it in the table. The next call differs only in case and finds
    // the same entry, so the count is 2 and it takes two releases to delete the bitmap.
    qvxBitmap* shared = qvxBitmap::getSharedBitmap(dir.file("ok.png"));
    qvxBitmap::getSharedBitmap(dir.file("OK.PNG"));
    qvxBitmap::releaseSharedBitmap(shared);
    qvxBitmap::releaseSharedBitmap(shared);
    // This bitmap was loaded directly and never entered the table, so its release is reported as
    // unknown.
    qvxBitmap::releaseSharedBitmap(&loaded);
    qvxBitmap::getSharedBitmap(dir.file("gone.png"));
    const float one[2] = {1, 1};
    png.drawPolyline(1, one, wxColour(), 1.0f, 0, 0);
    qvxStopSessionLog();

    const std::string page = qvxTest::readFile(dir.file("Session.htm"));
    EXPECT_EQ(qvxTest::occurrences(page, "Could not create bitmap with size 40000 x 2"), 1u);
    // One row comes from the direct load and one from the first shared request; the request for
    // OK.PNG loads nothing.
    EXPECT_EQ(qvxTest::occurrences(page, "ok.png: 3 x 2 pixels. Loaded ok."), 2u);
    EXPECT_EQ(qvxTest::occurrences(page, "gone.png:  Failed loading."), 2u);
    EXPECT_EQ(qvxTest::occurrences(page, "Loading new shared bitmap"), 2u);
    EXPECT_EQ(qvxTest::occurrences(page, "Loaded shared bitmap"), 1u);
    EXPECT_EQ(qvxTest::occurrences(page, "Incremented shared bitmap"), 1u);
    // The two releases in a row make one row and its count.
    EXPECT_EQ(qvxTest::occurrences(page, "Decremented shared bitmap"), 1u);
    // The closing tag belongs to the search text, so that a row saying "1 times" would not match.
    EXPECT_EQ(qvxTest::occurrences(page, "Last message repeated 1 time</a>"), 1u);
    EXPECT_EQ(qvxTest::occurrences(page, "Deleted shared bitmap"), 1u);
    EXPECT_EQ(qvxTest::occurrences(page, "Unknown shared bitmap"), 1u);
    EXPECT_EQ(qvxTest::occurrences(page, "Loading of shared bitmap failed"), 1u);
    EXPECT_EQ(qvxTest::occurrences(page, "Need more than 1 point to draw a line. Duh."), 1u);
}
