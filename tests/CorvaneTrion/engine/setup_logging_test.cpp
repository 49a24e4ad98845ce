// The session log's start-up switch as engines are constructed: the options
// "log" and "log once", the Shift key with its question, and a process whose
// log already exists. The switch is process-wide and made once, so every
// case runs in a child process of its own.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <wx/log.h>

#include "storage/programs/qvxOptions.h"
#include "base/message/qvxLog.h"
#include "tests/CorvaneTrion/engine/productTestSupport.h"

using namespace cvxTest;

namespace {

struct Question {
    int32_t flags;
    std::string text;
};

// What the child process's user does.
struct User {
    bool holdsShift = false;
    bool answersYes = false;
};

User& user()
{
    static User u;
    return u;
}

std::vector<Question>& questions()
{
    static std::vector<Question> q;
    return q;
}

int32_t answer(int32_t flags, const char* text, const char*, bool, wxWindow*)
{
    questions().push_back({flags, text ? text : ""});
    return user().answersYes ? QVX_MSG_YES : QVX_MSG_NO;
}

// What became of logging in the child.
struct Outcome {
    bool logCreated = false;
    bool wxLogging = false;
    bool fileMade = false;
    bool logOnceAfter = false;
    bool logAfter = false;
    std::vector<Question> questions;
};

// Constructs `engines` product engines one after the other in a child
// process, the user acting as told, and reports what became of logging.
Outcome constructEngines(const DataFolder& data, const User& as, int engines)
{
    const std::string report = data.dir.file("outcome.txt");
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        user() = as;
        qvxMessageSetPresenter(&answer);
        qvxSetShiftKeyProbe([] { return user().holdsShift; });
        for (int k = 0; k < engines; ++k)
            CvxNative_regular<float, 0> engine(nullptr);
        std::string out;
        out += qvxPBlogCreated() ? "1" : "0";
        out += wxLog::IsEnabled() ? "1" : "0";
        out += qvxTest::fileExists(data.dir.file("Session.htm")) ? "1" : "0";
        out += qvxOptions::getOptionBool("log once", true) ? "1" : "0";
        out += qvxOptions::getOptionBool("log", false) ? "1" : "0";
        out += "\n";
        for (const Question& q : questions())
            out += std::to_string(q.flags) + "\n" + q.text + "\n\x1e\n";
        qvxTest::writeFile(report, out);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    Outcome o;
    const std::string text = qvxTest::readFile(report);
    if (text.size() < 6) {
        ADD_FAILURE() << "the child reported nothing";
        return o;
    }
    o.logCreated = text[0] == '1';
    o.wxLogging = text[1] == '1';
    o.fileMade = text[2] == '1';
    o.logOnceAfter = text[3] == '1';
    o.logAfter = text[4] == '1';
    size_t at = 6;
    while (at < text.size()) {
        const size_t flagsEnd = text.find('\n', at);
        const size_t end = text.find("\n\x1e\n", flagsEnd);
        if (flagsEnd == std::string::npos || end == std::string::npos)
            break;
        o.questions.push_back({std::stoi(text.substr(at, flagsEnd - at)), text.substr(flagsEnd + 1, end - flagsEnd - 1)});
        at = end + 3;
    }
    return o;
}

}  // namespace

TEST(SetupLogging, OffUnlessAsked)
{
    DataFolder data;
    const Outcome o = constructEngines(data, User{}, 1);
    EXPECT_FALSE(o.logCreated);
    EXPECT_FALSE(o.wxLogging);
    EXPECT_FALSE(o.fileMade);
    EXPECT_TRUE(o.questions.empty());
}

TEST(SetupLogging, TheOptionLogKeepsItOn)
{
    DataFolder data("log = true\n");
    const Outcome o = constructEngines(data, User{true, false}, 1);
    EXPECT_TRUE(o.logCreated);
    EXPECT_TRUE(o.wxLogging);
    EXPECT_TRUE(o.fileMade);
    EXPECT_TRUE(o.logAfter);
    EXPECT_TRUE(o.questions.empty());   // Shift held, but nothing to ask
}

TEST(SetupLogging, LogOnceActsForOneStart)
{
    DataFolder data("log once = true\n");
    const Outcome first = constructEngines(data, User{}, 1);
    EXPECT_TRUE(first.logCreated);
    EXPECT_TRUE(first.fileMade);
    EXPECT_FALSE(first.logOnceAfter);   // written back as false
    std::remove(data.dir.file("Session.htm").c_str());
    const Outcome next = constructEngines(data, User{}, 1);
    EXPECT_FALSE(next.logCreated);
    EXPECT_FALSE(next.fileMade);
}

TEST(SetupLogging, ShiftAsksAndTheAnswerDecides)
{
    DataFolder data("log = false\nlog once = false\n");
    const std::string question =
        "Press YES to turn logging ON.\nThe following log file will be created:\n\n" + data.dir.path() + "/Session.htm";

    const Outcome no = constructEngines(data, User{true, false}, 1);
    ASSERT_EQ(no.questions.size(), 1u);
    EXPECT_EQ(no.questions[0].text, question);
    EXPECT_EQ(no.questions[0].flags & (QVX_MSG_YES | QVX_MSG_NO), QVX_MSG_YES | QVX_MSG_NO);
    EXPECT_FALSE(no.logCreated);

    const Outcome yes = constructEngines(data, User{true, true}, 1);
    ASSERT_EQ(yes.questions.size(), 1u);
    EXPECT_EQ(yes.questions[0].text, question);
    EXPECT_TRUE(yes.logCreated);
    EXPECT_TRUE(yes.fileMade);
}

TEST(SetupLogging, LaterEnginesLeaveTheFirstOnesChoice)
{
    // The first engine switches the log on; the second, with Shift held,
    // asks nothing.
    DataFolder data("log once = true\n");
    const Outcome o = constructEngines(data, User{true, true}, 2);
    EXPECT_TRUE(o.logCreated);
    EXPECT_TRUE(o.questions.empty());
}
