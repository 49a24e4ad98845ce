// The session log as the page a user opens: rows compared whole, with only
// the time, the thread id and the log object's address masked.
#include "base/message/qvxLog.h"
#include "base/message/qvxPBlog.h"

#include "platform/qvxProcessor.h"
#include "base/core/qvxAppPaths.h"
#include "tests/support/qvxTestSupport.h"
#include "base/message/qvxPathReports.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <barrier>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using qvxTest::readFile;

// One session log per process (as in the program); each test reads the rows
// it appended.
class SessionLog : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (s_dir)
            return;
        s_dir = new qvxTest::TempDir;
        qvxTest::removeAtExit(s_dir->path());
        qvxTest::useRegistry(*s_dir, s_dir->path() + "/");
        qvxTest::writeFile(s_dir->file("Session.htm"), "the previous session's page");
        ASSERT_EQ(qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics"), s_dir->path() + "/");
        ASSERT_EQ(qvxGetDataPath(""), s_dir->path());
        ASSERT_TRUE(qvxStartSessionLog("doZiderev"));
        ASSERT_TRUE(qvxLogIsOn());
    }
    void SetUp() override { m_start = readFile(page()).size(); }

    static std::string page() { return s_dir->file("Session.htm"); }
    // What this test appended, with time, thread id and object address masked.
    std::string newRows() const { return masked(readFile(page()).substr(m_start)); }
    static std::string masked(std::string text)
    {
        for (size_t at = 0; (at = text.find("<td width=\"160\" ", at)) != std::string::npos;) {
            const size_t time = text.find('>', at) + 1;
            if (text.compare(time + 24, 5, "</td>") == 0)
                text.replace(time, 24, "TIME");
            at = time;
        }
        maskHex(text, "Thrd: 0x", "Thrd: TID");
        maskHex(text, "PBLog this: 0x", "PBLog this: LOG");
        return text;
    }
    static void maskHex(std::string& text, const std::string& prefix, const std::string& mask)
    {
        for (size_t at = 0; (at = text.find(prefix, at)) != std::string::npos; at += mask.size())
            text.replace(at, prefix.size() + 8, mask);
    }
    // Starts the message-cell alternation at its first colour.
    static void resetAlternation() { qvxLog("x", 0, QVX_LOG_TEXTDUMP, "reset"); }

    static qvxTest::TempDir* s_dir;
    size_t m_start = 0;
};
qvxTest::TempDir* SessionLog::s_dir = nullptr;

std::string row(const char* rowColour, const char* style, const char* label, int depth, const char* slotColour,
                int slot, const char* cellColour, const char* file, int line, const char* message)
{
    char buf[8192];
    snprintf(buf, sizeof buf,
             "<table border=\"0\" cellpadding=\"4\" cellspacing=\"0\" width = \"100%%\" bordercolor=\"#ffffff\" "
             "bgcolor = \"#%s\"><tr>\n<td width=\"160\" %s>TIME</td><td width=\"70\" %s>%s</td><td width=\"%d\" "
             "bgcolor=\"#%s\">%d</td><td bgcolor=\"#%s\"><a title=\"%s (Line %d) {%d} Thrd: TID PBLog this: "
             "LOG\">%s</a></td>\n</tr></table>\n\n",
             rowColour, style, style, label, depth * 20 + 1, slotColour, slot, cellColour, file, line, depth,
             message);
    return buf;
}

const char* kWhite = " class=\"small_white\"";

TEST_F(SessionLog, PageHeadReplacesThePreviousSession)
{
    const std::string text = readFile(page());
    const std::string head = "<html>\n<head>\n<title>doZiderev session log</title>\n<style type=\"text/css\">"
                             "td { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 7pt }\n"
                             "pre { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 7pt }\n"
                             ".small_white { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 7pt; "
                             "color: #ffffff }\n"
                             ".small_black { font-family: Verdana, Arial, Helvetica, sans-serif; font-size: 7pt; "
                             "color: #000000 }\n</style>\n</head>\n<body>\nSizeof wxLongLong = 8<br>";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.find("the previous session's page"), std::string::npos);
    EXPECT_NE(text.find("Architecture is Little Endian.<br>Os is: "), std::string::npos);
    EXPECT_NE(text.find(std::string("<br>Processor: ") + qvxProcessorClassName() + "<br><br>"
                        "<table border=\"1\" style=\"border-collapse: collapse\" cellpadding=\"0\" "
                        "cellspacing=\"0\" bordercolor=\"#111111\" width=\"1150\"><tr><td>"),
              std::string::npos);
    // A second start in the same process changes nothing.
    EXPECT_TRUE(qvxStartSessionLog("other"));
    EXPECT_EQ(readFile(page()).substr(0, text.size()), text);
    EXPECT_TRUE(qvxPBlogCreated());
}

TEST_F(SessionLog, GoldenRowsOfEveryLevel)
{
    struct Case {
        uint32_t level;
        const char* rowColour;
        const char* style;
        const char* label;
    } cases[] = {
        {QVX_LOG_VERBOSE, "ffffff", "", "verbose"},   {QVX_LOG_INFO, "fafffa", "", "Info"},
        {QVX_LOG_STATUS, "eeeeff", "", "Status"},     {QVX_LOG_WARNING, "ffeeee", "", "Warning"},
        {QVX_LOG_ERROR, "ffaaaa", "", "Error"},       {QVX_LOG_BUG, "aa1111", kWhite, "BUG"},
        {QVX_LOG_IMPLEMENT, "aa1111", kWhite, "IMPLEMENT!"}, {4, "aa7777", kWhite, "wxStatus"},
        {6, "555555", kWhite, "wxDebug"},             {12345, "ffffff", "", "Eh?"},
    };
    for (const Case& c : cases) {
        resetAlternation();
        SetUp();
        qvxLog("/src/a\\b/engine.cpp", 77, c.level, "value %d of %s", 3, "four");
        EXPECT_EQ(newRows(), row(c.rowColour, c.style, c.label, 0, "ffffffff", 0, "eeeeee", "engine.cpp", 77,
                                 "value 3 of four"))
            << c.label;
    }
    // A text dump always takes the first colour of the alternation.
    SetUp();
    qvxLog("dump.cpp", 5, QVX_LOG_TEXTDUMP, "bulk");
    EXPECT_EQ(newRows(), row("0055aa", kWhite, "Text dump", 0, "ffffffff", 0, "ffffff", "dump.cpp", 5, "bulk"));
}

TEST_F(SessionLog, ScopesNestWithTheSameDepthOnEntryAndExit)
{
    resetAlternation();
    SetUp();
    {
        qvxScopeTrace outer("outer.cpp", 10, "qvxcGenericNative<float, 0>::OnStartStream");
        qvxScopeTrace inner("inner.cpp", 20, nullptr);
    }
    std::string expected = row("ffffff", "", "verbose", 1, "ffffffff", 0, "eeeeee", "outer.cpp", 10,
                               "-> Entering scope \"qvxcGenericNative&lt;float, 0>::OnStartStream\"") +
                           row("ffffff", "", "verbose", 2, "ffffffff", 0, "ffffff", "inner.cpp", 20,
                               "-> Entering scope") +
                           row("ffffff", "", "verbose", 2, "ffffffff", 0, "eeeeee", "inner.cpp", 20,
                               "<- Leaving scope") +
                           row("ffffff", "", "verbose", 1, "ffffffff", 0, "ffffff", "outer.cpp", 10,
                               "<- Leaving scope \"qvxcGenericNative&lt;float, 0>::OnStartStream\"");
    // "<-" is escaped in the page.
    for (size_t at = 0; (at = expected.find("><- Leaving", at)) != std::string::npos;)
        expected.replace(at, 2, ">&lt;");
    EXPECT_EQ(newRows(), expected);
    EXPECT_EQ(qvxLogScopeDepth(qvxLogThreadSlot(), 0), 0);
}

TEST_F(SessionLog, NosoundWritesNothingButFlipsTheAlternation)
{
    resetAlternation();
    SetUp();
    qvxLog("a.cpp", 1, QVX_LOG_NOSOUND, "silent");
    qvxLog("a.cpp", 2, QVX_LOG_INFO, "heard");
    EXPECT_EQ(newRows(), row("fafffa", "", "Info", 0, "ffffffff", 0, "ffffff", "a.cpp", 2, "heard"));
}

TEST_F(SessionLog, ShiftHeldMarksRowsYellow)
{
    resetAlternation();
    qvxSetShiftKeyProbe([] { return true; });
    qvxLog("a.cpp", 1, QVX_LOG_INFO, "one");
    qvxLog("a.cpp", 2, QVX_LOG_INFO, "two");
    qvxSetShiftKeyProbe(nullptr);
    EXPECT_EQ(newRows().substr(newRows().find("reset")),
              std::string("reset</a></td>\n</tr></table>\n\n") +
                  row("fafffa", "", "Info", 0, "ffffffff", 0, "eeee88", "a.cpp", 1, "one") +
                  row("fafffa", "", "Info", 0, "ffffffff", 0, "ffff88", "a.cpp", 2, "two"));
}

TEST_F(SessionLog, TextFromOutsideCannotBecomeMarkup)
{
    resetAlternation();
    SetUp();
    qvxLog("we\"ird<name>.cpp", 3, QVX_LOG_STATUS, "Loading %s", "<script>alert(1)</script> & \"x\"");
    EXPECT_EQ(newRows(), row("eeeeff", "", "Status", 0, "ffffffff", 0, "eeeeee", "we&quot;ird&lt;name>.cpp", 3,
                             "Loading &lt;script>alert(1)&lt;/script> &amp; \"x\""));
}

TEST_F(SessionLog, LongMessagesAreCutAt4095Characters)
{
    const std::string text(5000, 'x');
    qvxLog("a.cpp", 1, QVX_LOG_INFO, "%s", text.c_str());
    const std::string rows = newRows();
    EXPECT_NE(rows.find(">" + std::string(4095, 'x') + "</a>"), std::string::npos);
    EXPECT_EQ(rows.find(std::string(4096, 'x')), std::string::npos);
}

TEST_F(SessionLog, UnformattableMessageIsReplacedAndLoggedAsError)
{
    // A wide character the C locale cannot convert makes vsnprintf fail.
    qvxLog("a.cpp", 1, QVX_LOG_INFO, "%ls", L"\u00e9");
    const std::string rows = newRows();
    EXPECT_NE(rows.find(">Error</td>"), std::string::npos) << rows;
    EXPECT_NE(rows.find(">This is not a log message -- You see this message because 'wxVsnprintf' failed.</a>"),
              std::string::npos)
        << rows;
}

TEST_F(SessionLog, LibraryWarningsBecomeRowsOfUnknownOrigin)
{
    resetAlternation();
    SetUp();
    wxLogWarning("disk <full>");
    EXPECT_EQ(newRows(), row("aa7777", kWhite, "wxWarning", 0, "ffffffff", 0, "eeeeee", "Unknown", 0,
                             "disk &lt;full>"));
}

TEST_F(SessionLog, LoggingOffFormatsNothingAndStillCountsDepth)
{
    qvxDisableLogging();
    EXPECT_FALSE(qvxLogIsOn());
    int evaluated = 0;
    auto sideEffect = [&] { return ++evaluated; };
    QVX_LOG(QVX_LOG_ERROR, "%d", sideEffect());
    {
        QVX_SCOPE("silent scope");
        EXPECT_EQ(qvxLogScopeDepth(qvxLogThreadSlot(), 0), 1);
    }
    EXPECT_EQ(qvxLogScopeDepth(qvxLogThreadSlot(), 0), 0);
    qvxLogDetail::g_on = true;   // back on for the tests that follow
    wxLog::EnableLogging(true);
    EXPECT_EQ(evaluated, 0);
    EXPECT_EQ(newRows(), "");
}

TEST_F(SessionLog, EightThreadSlotsThenSlotMinusOne)
{
    qvxLog("a.cpp", 1, QVX_LOG_INFO, "main");   // the main thread holds slot 0
    constexpr int kThreads = 8;
    std::barrier allLogged(kThreads);
    std::vector<int32_t> slots(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            qvxLog("t.cpp", 100 + i, QVX_LOG_INFO, "thread %d", i);
            slots[size_t(i)] = qvxLogThreadSlot();
            allLogged.arrive_and_wait();   // alive together: no id is reused
        });
    for (std::thread& t : threads)
        t.join();
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(slots, (std::vector<int32_t>{-1, 1, 2, 3, 4, 5, 6, 7}));

    const std::string rows = newRows();
    int seen = 0;
    const std::string rowStart = "<table border=\"0\"";
    for (size_t at = rows.find(rowStart); at != std::string::npos; at = rows.find(rowStart, at + 1)) {
        // The third cell: width, slot colour and slot; the tooltip's {depth}.
        size_t cell = at;
        for (int i = 0; i < 3; ++i)
            cell = rows.find("<td width=\"", cell + 1);
        int width = -1, slot = -9, depth = -1;
        unsigned colour = 0;
        ASSERT_EQ(sscanf(rows.c_str() + cell, "<td width=\"%d\" bgcolor=\"#%x\">%d</td>", &width, &colour, &slot), 3);
        ASSERT_EQ(sscanf(rows.c_str() + rows.find(" {", cell), " {%d}", &depth), 1);
        if (slot == -1) {
            EXPECT_EQ(colour, 0xdeffdeu);
            EXPECT_EQ(width, 1);
            EXPECT_EQ(depth, 0);
        } else if (slot > 0) {
            for (int shift : {16, 8, 0}) {
                const unsigned channel = (colour >> shift) & 0xff;
                EXPECT_GE(channel, 150u) << std::hex << colour;
                EXPECT_LE(channel, 249u) << std::hex << colour;
            }
        }
        ++seen;
    }
    EXPECT_EQ(seen, kThreads + 1);
}

// A caller logs a failure, then tells its reason from errno: rows and scope
// traces must leave it as they found it, also when the page cannot be
// written (here a folder stands in its place, so every row fails).
TEST_F(SessionLog, RowsAndScopesLeaveErrnoAsTheyFoundIt)
{
    const std::string aside = page() + ".aside";
    for (bool pageWritable : {true, false}) {
        SCOPED_TRACE(pageWritable ? "page writable" : "page unwritable");
        if (!pageWritable) {
            ASSERT_EQ(std::rename(page().c_str(), aside.c_str()), 0);
            ASSERT_EQ(mkdir(page().c_str(), 0777), 0);
        }
        errno = EROFS;
        QVX_LOG(QVX_LOG_ERROR, "Bank %s could not be written", "x");
        EXPECT_EQ(errno, EROFS);
        {
            QVX_SCOPE("errnoKeeper");
            errno = ENOSPC;
        }
        EXPECT_EQ(errno, ENOSPC);
        if (!pageWritable) {
            ASSERT_EQ(rmdir(page().c_str()), 0);
            ASSERT_EQ(std::rename(aside.c_str(), page().c_str()), 0);
        }
    }
    EXPECT_NE(newRows().find("Leaving scope \"errnoKeeper\""), std::string::npos);
}

// A host asking the same many times a second: identical rows (level, place
// and text) are counted, and the count written once before the next
// different row; rows differing in any of the three are all written.
TEST_F(SessionLog, IdenticalRowsInARowAreCountedNotWritten)
{
    resetAlternation();
    SetUp();
    for (int i = 0; i < 1000; ++i)
        qvxLog("wrapper.cpp", 197, QVX_LOG_TEXTDUMP, "getParameter: %d", 3);
    qvxLog("wrapper.cpp", 197, QVX_LOG_TEXTDUMP, "getParameter: %d", 4);
    qvxLog("wrapper.cpp", 197, QVX_LOG_STATUS, "getParameter: %d", 4);
    qvxLog("other.cpp", 197, QVX_LOG_STATUS, "getParameter: %d", 4);
    qvxLog("other.cpp", 197, QVX_LOG_STATUS, "getParameter: %d", 4);
    const std::string rows = newRows();
    EXPECT_EQ(qvxTest::occurrences(rows, "getParameter: 3"), 1u);
    EXPECT_EQ(qvxTest::occurrences(rows, "getParameter: 4"), 3u);
    EXPECT_EQ(qvxTest::occurrences(rows, "Last message repeated 999 times"), 1u);
    EXPECT_LT(rows.find("Last message repeated 999 times"), rows.find("getParameter: 4")) << "counted before the next";
    EXPECT_EQ(qvxTest::occurrences(rows, "Last message repeated"), 1u) << "the last row's repeat not yet written";
    // The count of the last row is written when asked (as the log stops).
    SetUp();
    qvxLogFlushRepeats();
    EXPECT_EQ(newRows().find("Last message repeated 1 time</a>") != std::string::npos, true);
}

// A second program on the same data folder (a child here, whose page is its
// own open of the file) never empties the page this one writes: it writes
// "Session-2.htm"; with its log off it leaves the page alone.
TEST_F(SessionLog, ASecondProgramWritesAPageOfItsOwnAndLeavesThisOne)
{
    const std::string before = readFile(page());
    ASSERT_FALSE(before.empty());
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool fine = false;
        {
            qvxPBlog second("second", page());
            fine = second.path() == s_dir->file("Session-2.htm");
        }
        qvxDisableLogging();
        {
            qvxPBlog quiet("quiet", page());
        }
        _exit(fine ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second page was not Session-2.htm";
    EXPECT_EQ(readFile(page()), before);
    EXPECT_EQ(readFile(s_dir->file("Session-2.htm")).rfind("<html>\n<head>\n<title>second session log</title>", 0),
              0u);
    std::remove(s_dir->file("Session-2.htm").c_str());
}

// A host asking for every parameter in turn writes rows that differ only by
// their numbers: one place writes a burst and then its share, the rest are
// counted, and nothing is lost from the count.
TEST_F(SessionLog, APlaceThatFloodsTheLogWritesItsShareAndCountsTheRest)
{
    constexpr int kRows = 5000;
    for (int i = 0; i < kRows; ++i)
        qvxLog("host.cpp", 42, QVX_LOG_TEXTDUMP, "getParameter: %d", i);
    qvxLogFlushRepeats();
    const std::string rows = newRows();
    const size_t written = qvxTest::occurrences(rows, "getParameter: ");
    size_t held = 0;
    for (size_t at = 0; (at = rows.find(" more rows from this place were not written", at)) !=
                        std::string::npos;
         ++at) {
        size_t begin = at;
        while (begin > 0 && std::isdigit(static_cast<unsigned char>(rows[begin - 1])))
            --begin;
        held += std::stoul(rows.substr(begin, at - begin));
    }
    EXPECT_LT(written, size_t(kRows)) << "nothing was held back";
    EXPECT_GT(written, 0u);
    EXPECT_EQ(written + held, size_t(kRows));
    EXPECT_NE(rows.find("getParameter: 0<"), std::string::npos) << "the first rows are written";
}

// A FIFO at the page's path (made by the user, or a hung mount's stand-in)
// is never waited on: the page is not written, its rows go nowhere, and with
// the log off the FIFO is left where it stands.
TEST_F(SessionLog, AFifoAtThePageLeavesTheProgramWithoutALogNeverStopped)
{
    qvxTest::TempDir dir;
    const std::string fifo = dir.file("Session.htm");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int ended = qvxTest::endsWithin(10000, [&] {
        qvxPBlog page("fifo", fifo);
        page.writeRow("a row\n");
        return page.writing() ? 1 : 0;
    });
    EXPECT_EQ(ended, 0) << (ended == qvxTest::kHung ? "the page's open waited on the FIFO" : "the FIFO was claimed");
    const int off = qvxTest::endsWithin(10000, [&] {
        qvxDisableLogging();
        qvxPBlog quiet("quiet", fifo);
        return 0;
    });
    EXPECT_EQ(off, 0);
    struct stat status {};
    ASSERT_EQ(lstat(fifo.c_str(), &status), 0) << "the FIFO was deleted";
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

size_t heldCount(const std::string& rows, const std::string& from)
{
    size_t held = 0;
    const std::string tail = " more rows from " + from + " were not written";
    for (size_t at = 0; (at = rows.find(tail, at)) != std::string::npos; ++at) {
        size_t begin = at;
        while (begin > 0 && std::isdigit(static_cast<unsigned char>(rows[begin - 1])))
            --begin;
        held += std::stoul(rows.substr(begin, at - begin));
    }
    return held;
}

// However many places have written before, a place that floods is held to
// its share: in a table full of others it shares one allowance with the
// rest. In a child, so that the table stays as it was for the other tests.
TEST_F(SessionLog, EveryPlaceIsLimitedWhateverTheTableHolds)
{
    static char files[6000][2];   // 6000 places of their own: every slot of the table taken
    const int result = qvxTest::endsWithin(60000, [&] {
        for (auto& file : files)
            qvxLog(file, 1, QVX_LOG_VERBOSE, "a row of its own");
        SetUp();
        for (int i = 0; i < 5000; ++i)
            qvxLog("late.cpp", 7, QVX_LOG_TEXTDUMP, "getParameterDisplay: %d", i);
        const size_t written = qvxTest::occurrences(newRows(), "getParameterDisplay: ");
        std::fprintf(stderr, "the late place wrote %zu of 5000 rows\n", written);
        return written <= 200 ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << "a place that found no slot was written without limit";
}

// After its burst a place writes one row every two seconds, the count of
// what it held back before each: a host asking thousands of times a second
// grows the page by a few rows.
TEST_F(SessionLog, AfterItsBurstAPlaceWritesARowEveryTwoSeconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(4500);
    int calls = 0;
    while (std::chrono::steady_clock::now() < end) {
        for (int i = 0; i < 250; ++i, ++calls)
            qvxLog("steady.cpp", 3, QVX_LOG_VERBOSE, "getHostAutomationFloat_0_1_Now returning: (%d, 0.5)", calls);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    qvxLogFlushRepeats();
    const std::string rows = newRows();
    const size_t written = qvxTest::occurrences(rows, "Now returning: ");
    EXPECT_GE(written, 202u) << "the burst of 200, then one at 2 s and one at 4 s";
    EXPECT_LE(written, 203u);
    EXPECT_EQ(written + heldCount(rows, "this place"), size_t(calls));
}

// Host threads calling at once: the place's share holds for them together
// and no row goes uncounted.
TEST_F(SessionLog, SeveralHostThreadsShareAPlacesAllowanceAndEveryRowIsCounted)
{
    constexpr int kThreads = 4, kRows = 5000;
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&start, t] {
            start.arrive_and_wait();
            for (int i = 0; i < kRows; ++i)
                qvxLog("threads.cpp", 11, QVX_LOG_TEXTDUMP, "setParameter: %d = %d", t, i);
        });
    for (std::thread& thread : threads)
        thread.join();
    qvxLogFlushRepeats();
    const std::string rows = newRows();
    const size_t written = qvxTest::occurrences(rows, "setParameter: ");
    EXPECT_LE(written, 200u + kThreads) << "a thread may pass the last check of the share while another charges it";
    EXPECT_EQ(written + heldCount(rows, "this place"), size_t(kThreads * kRows));
}

// The log library's own entries are one place, limited as ours are.
TEST_F(SessionLog, TheLogLibrarysEntriesAreLimitedToo)
{
    for (int i = 0; i < 3000; ++i)
        wxLogWarning("Text dump getParameter %d", i);
    const size_t written = qvxTest::occurrences(newRows(), "Text dump getParameter ");
    EXPECT_GT(written, 0u);
    EXPECT_LE(written, 200u);
}

TEST_F(SessionLog, DestructorClosesThePage)
{
    // In a child process, so the page stays open for the other tests here.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        qvxStopSessionLog();
        _exit(qvxLogIsOn() ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readFile(page()).substr(m_start),
              "</td></tr></table><br>The log file was closed properly because this very line was written in the "
              "destructor.<br><br></body>\n</html>\n");
}

}  // namespace
