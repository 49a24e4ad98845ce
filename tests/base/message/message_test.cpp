/*
 * Exercises qvxMessage through a recording presenter that stands in for the message box, and
 * without a presenter, where the text goes to standard error. The presenter copies what it
 * receives into g_shown and answers g_answer; the tests set g_answer, call qvxMessage and compare
 * both sides. The presenter, caption and session log outlive a single test, so tests that change
 * them put them back.
 */
#include "base/message/qvxMessage.h"

#include "base/core/qvxAppPaths.h"
#include "base/message/qvxLog.h"
#include "tests/support/qvxTestSupport.h"
#include "base/message/qvxPathReports.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace {

struct Shown {
    int calls = 0;
    int32_t flags = 0;
    std::string text;
    std::string caption;
    bool mayWait = false;
    wxWindow* allergic = nullptr;
    bool showingInside = false;
};
Shown g_shown;
int32_t g_answer = 0;

int32_t recordingPresenter(int32_t flags, const char* text, const char* caption, bool mayWait, wxWindow* allergic)
{
    ++g_shown.calls;
    g_shown.flags = flags;
    g_shown.text = text;
    g_shown.caption = caption;
    g_shown.mayWait = mayWait;
    g_shown.allergic = allergic;
    // Sampled from inside the call, because qvxMessageIsShowing is true only while a box is open
    // and is false again once qvxMessage has returned.
    g_shown.showingInside = qvxMessageIsShowing();
    return g_answer;
}

class Message : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Only the record is cleared here; g_answer keeps its last value, so a test that depends
        // on the answer sets it first.
        g_shown = Shown();
        qvxMessageSetPresenter(recordingPresenter);
    }
    void TearDown() override { qvxMessageSetPresenter(nullptr); }
};

TEST_F(Message, InformationIconUnlessAnotherIconIsAsked)
{
    struct Case {
        int32_t flags;
        // 0x800 is added when none of the bits 0x100 to 0x800 is set: 4 becomes 0x804, while 516
        // (0x204) passes unchanged.
        int32_t shown;
    } cases[] = {{4, 0x804}, {10, 0x80a}, {516, 516}, {522, 522}, {260, 260}, {2052, 2052}, {276, 276}, {0x404, 0x404}};
    for (const Case& c : cases) {
        qvxMessage(c.flags, "x");
        EXPECT_EQ(g_shown.flags, c.shown) << c.flags;
    }
}

TEST_F(Message, AnswersAreTheButtonsFlagValues)
{
    struct Case {
        int32_t presenterAnswer;
        // Only single button values come through; 5100 and -1 are no such value and turn into 0.
        int32_t result;
    } cases[] = {{4, 4}, {16, 16}, {2, 2}, {8, 8}, {0, 0}, {5100, 0}, {-1, 0}};
    for (const Case& c : cases) {
        g_answer = c.presenterAnswer;
        EXPECT_EQ(qvxMessage(276, "question"), c.result) << c.presenterAnswer;
    }
}

TEST_F(Message, TextCaptionAndOpenCount)
{
    EXPECT_STREQ(qvxMessageCaption(), "No Title");
    g_answer = 4;
    qvxMessage(516, "Could not find directory \"%s\"\n%s may not be installed properly.", "/opt/x", "Corvane Trion");
    EXPECT_EQ(g_shown.text, "Could not find directory \"/opt/x\"\nCorvane Trion may not be installed properly.");
    EXPECT_EQ(g_shown.caption, "No Title");
    EXPECT_TRUE(g_shown.showingInside);
    EXPECT_FALSE(qvxMessageIsShowing());

    qvxMessageSetCaption("Corvane Trion");
    // The formatted text is cut to 1023 characters, so a longer message arrives shortened rather
    // than failing.
    qvxMessage(4, "%s", std::string(3000, 'y').c_str());
    EXPECT_EQ(g_shown.caption, "Corvane Trion");
    EXPECT_EQ(g_shown.text, std::string(1023, 'y'));
    qvxMessageSetCaption("No Title");
}

TEST_F(Message, PresenterFailureAnswersTen)
{
    qvxMessageSetPresenter([](int32_t, const char*, const char*, bool, wxWindow*) -> int32_t {
        throw std::runtime_error("no display");
    });
    EXPECT_EQ(qvxMessage(10, "Press YES"), 10);
    // The exception stays inside qvxMessage, and the box still counts as closed afterwards.
    EXPECT_FALSE(qvxMessageIsShowing());
}

TEST_F(Message, AllergicWindowGoesToTheNextBoxOnly)
{
    // The address is only compared and not dereferenced, so no real window is needed.
    auto* window = reinterpret_cast<wxWindow*>(0x1234);
    qvxMessageSetAllergicWindow(window);
    qvxMessage(4, "first");
    EXPECT_EQ(g_shown.allergic, window);
    qvxMessage(4, "second");
    EXPECT_EQ(g_shown.allergic, nullptr);
}

TEST_F(Message, NoWaitZonesAreCountedPerThread)
{
    qvxMessage(4, "x");
    EXPECT_TRUE(g_shown.mayWait);
    {
        qvxMessageNoWaitZone engineLock;
        {
            // Leaving the inner zone must not lift the outer one, hence a count instead of a flag.
            qvxMessageNoWaitZone reentered;
        }
        qvxMessage(4, "x");
        EXPECT_FALSE(g_shown.mayWait);
        bool otherMayWait = false;
        // Joining at once lets the result be read without a race; the new thread has entered no
        // zone of its own.
        std::thread([&] { otherMayWait = qvxMessageMayWait(); }).join();
        EXPECT_TRUE(otherMayWait);
    }
    qvxMessage(4, "x");
    EXPECT_TRUE(g_shown.mayWait);
}

TEST(MessageWithoutGui, WritesToStandardErrorAndAnswersTheDefault)
{
    qvxMessageSetPresenter(nullptr);
    struct Case {
        int32_t flags;
        // With nobody to ask, the answer is one button without the icon bits: 522 is 0x200 + 8 + 2
        // and gives 8, 276 is 0x100 + 16 + 4 and gives 16.
        int32_t answer;
    } cases[] = {{4, 4}, {516, 4}, {2052, 4}, {10, 8}, {522, 8}, {276, 16}, {2, 2}, {0, 0}};
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(qvxMessage(c.flags, "Overwrite %s?", "bank"), c.answer) << c.flags;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "No Title: Overwrite bank?\n") << c.flags;
    }
}

TEST(MessageWithoutGui, TextAndAnswerGoToTheSessionLog)
{
    qvxTest::TempDir dir;
    qvxTest::useRegistry(dir, dir.path());
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    ASSERT_TRUE(qvxStartSessionLog("doZiderev"));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(qvxMessage(10, "Press YES to turn logging ON.\nThe following log file will be created:\n\n%s",
                         "<data>/Session.htm"),
              8);
    ::testing::internal::GetCapturedStderr();
    // Read while the session is still running, so the entries must already be in the file when
    // qvxMessage returns.
    const std::string page = qvxTest::readFile(dir.file("Session.htm"));
    EXPECT_NE(page.find(">-> Entering scope \"qvxMessage\"</a>"), std::string::npos);
    EXPECT_NE(page.find(">Status</td>"), std::string::npos);
    EXPECT_NE(page.find(">\"Press YES to turn logging ON.\nThe following log file will be created:\n\n"
                        "&lt;data>/Session.htm\"</a>"),
              std::string::npos);
    EXPECT_NE(page.find(">(User clicks NO)</a>"), std::string::npos);
    qvxStopSessionLog();
}

}  // namespace
