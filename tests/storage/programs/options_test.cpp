#include "storage/programs/qvxOptions.h"

#include "base/core/qvxAppPaths.h"
#include "tests/support/qvxTestSupport.h"
#include "base/message/qvxPathReports.h"
#include "tests/support/qvxReadCalls.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

using qvxTest::readFile;
using qvxTest::writeFile;

// Each test gets a data folder of its own through a registry file.
class Options : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvxTest::useRegistry(m_dir, m_dir.path());
        ASSERT_EQ(qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics"), m_dir.path());
        ASSERT_EQ(qvxGetDataPath(""), m_dir.path());
        ASSERT_EQ(qvxOptions::path(), file());
    }
    std::string file() const { return m_dir.file("options.ini"); }

    qvxTest::TempDir m_dir;
};

TEST_F(Options, NewFileIsUtf16LittleEndianWithMarkAndCrLf)
{
    qvxOptions::setOptionBool("log once", false);
    const std::string expected =
        "\xff\xfe" + qvxTest::iconvFromUtf8("[options]\r\nlog once = false\r\n", "UTF-16LE", m_dir.file("scratch"));
    EXPECT_EQ(readFile(file()), expected);
    EXPECT_FALSE(qvxOptions::getOptionBool("log once", true));
}

// What a first start writes: every option a player edits, at the value its
// readers take for a missing key, so editing a line changes one option and
// leaving the file alone changes nothing.
TEST_F(Options, AFirstStartWritesEveryOptionAtItsDefault)
{
    ASSERT_TRUE(qvxOptions::writeDefaultsWhenMissing());
    const std::string expected =
        "\xff\xfe" + qvxTest::iconvFromUtf8("[options]\r\nunit_height = 0\r\nenable automation = 1\r\n"
                                            "auto select cabs = true\r\nqualitymode = false\r\nlog once = false\r\n"
                                            "log = false\r\nwebsite = \r\n",
                                            "UTF-16LE", m_dir.file("scratch"));
    EXPECT_EQ(readFile(file()), expected);

    // Each key is there (a reader asking with the other default gets the
    // stored one) and reads as the default the program uses.
    qvxTextFile* options = qvxOptions::openOptions(false);
    struct Bool {
        const char* key;
        bool value;
    } bools[] = {{"auto select cabs", true}, {"qualitymode", false}, {"log once", false}, {"log", false}};
    for (const Bool& b : bools) {
        EXPECT_EQ(qvxOptions::readOptionBool(options, b.key, !b.value), b.value) << b.key;
        EXPECT_EQ(qvxOptions::getOptionBool(b.key, !b.value), b.value) << b.key;
    }
    EXPECT_EQ(qvxOptions::readOptionInt(options, "unit_height", 77), 0);
    EXPECT_EQ(qvxOptions::readOptionInt(options, "enable automation", 77), 1);
    EXPECT_EQ(qvxOptions::readOptionString(options, "website", ""), "");
    qvxOptions::closeOptions(options);

    // The next start finds the file, edited or not, and leaves it.
    qvxOptions::setOptionBool("log", true);
    const std::string edited = readFile(file());
    EXPECT_TRUE(qvxOptions::writeDefaultsWhenMissing());
    EXPECT_EQ(readFile(file()), edited);
    EXPECT_TRUE(qvxOptions::getOptionBool("log", false));
}

// Whatever stands at the file's place is the player's or another program's:
// a start writes nothing over it.
TEST_F(Options, AFirstStartLeavesWhateverStandsAtThePath)
{
    const std::string utf16 =
        "\xff\xfe" + qvxTest::iconvFromUtf8("[options]\r\nlog once = true\r\n", "UTF-16LE", m_dir.file("scratch"));
    struct Case {
        const char* name;
        std::string bytes;
    } files[] = {
        {"UTF-8 with one key", "\xef\xbb\xbf[options]\r\nlog = true\r\n"},
        {"no section, LF ends", "qualitymode = on\n"},
        {"empty", ""},
        {"UTF-16 edited by hand", utf16},
    };
    for (const Case& c : files) {
        writeFile(file(), c.bytes);
        EXPECT_TRUE(qvxOptions::writeDefaultsWhenMissing()) << c.name;
        EXPECT_EQ(readFile(file()), c.bytes) << c.name;
        std::remove(file().c_str());
    }

    // A folder, and a link to nothing (writing through it would make a file
    // elsewhere).
    ASSERT_EQ(mkdir(file().c_str(), 0755), 0);
    EXPECT_TRUE(qvxOptions::writeDefaultsWhenMissing());
    struct stat st;
    ASSERT_EQ(lstat(file().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    ASSERT_EQ(rmdir(file().c_str()), 0);
    const std::string target = m_dir.file("elsewhere.ini");
    ASSERT_EQ(symlink(target.c_str(), file().c_str()), 0);
    EXPECT_TRUE(qvxOptions::writeDefaultsWhenMissing());
    EXPECT_FALSE(qvxTest::fileExists(target));
}

TEST_F(Options, BoolParsing)
{
    writeFile(file(), "[options]\r\na = TRUE\r\nb = yes\r\nc = On\r\nd = 1\r\ne = nan\r\nf = false\r\ng = NaN\r\n"
                      "h =\r\ni = \"true\"\r\n");
    struct Case {
        const char* key;
        bool withDefaultFalse;
        bool withDefaultTrue;
    } cases[] = {{"a", true, true},    {"b", true, true},   {"c", true, true},   {"d", false, false},
                 {"e", false, true},   {"f", false, false}, {"g", false, false}, {"h", false, true},
                 {"i", false, false},  {"missing", false, true}, {"A", false, true}};
    qvxTextFile* options = qvxOptions::openOptions(false);
    for (const Case& c : cases) {
        EXPECT_EQ(qvxOptions::readOptionBool(options, c.key, false), c.withDefaultFalse) << c.key;
        EXPECT_EQ(qvxOptions::readOptionBool(options, c.key, true), c.withDefaultTrue) << c.key;
        EXPECT_EQ(qvxOptions::getOptionBool(c.key, true), c.withDefaultTrue) << c.key;
    }
    qvxOptions::closeOptions(options);
    qvxOptions::closeOptions(nullptr);
}

TEST_F(Options, IntParsing)
{
    writeFile(file(), "unit_height = 3x\r\nneg = -2\r\nplain = 42\r\nnan = nan\r\nspaced =   7  \r\nx = x1\r\n"
                      "big = 99999999999\r\nzero = 0\r\n");
    struct Case {
        const char* key;
        int32_t value;
    } cases[] = {{"unit_height", 3}, {"neg", 0},   {"plain", 42},        {"nan", 77},
                 {"spaced", 7},      {"x", 0},     {"big", INT32_MAX},   {"zero", 0},
                 {"enable automation", 77}};
    qvxTextFile* options = qvxOptions::openOptions(false);
    for (const Case& c : cases)
        EXPECT_EQ(qvxOptions::readOptionInt(options, c.key, 77), c.value) << c.key;
    EXPECT_EQ(qvxOptions::readOptionInt(options, "enable automation", 1), 1);
    EXPECT_EQ(qvxOptions::readOptionString(options, "plain", "d"), "42");
    EXPECT_EQ(qvxOptions::readOptionString(options, "none", "d"), "d");
    qvxOptions::closeOptions(options);
}

TEST_F(Options, MissingFileGivesDefaultsAndIsNotCreatedByReading)
{
    EXPECT_TRUE(qvxOptions::getOptionBool("auto select cabs", true));
    EXPECT_FALSE(qvxOptions::getOptionBool("qualitymode", false));
    qvxTextFile* options = qvxOptions::openOptions(false);
    EXPECT_EQ(qvxOptions::readOptionInt(options, "enable automation", 1), 1);
    EXPECT_EQ(qvxOptions::readOptionInt(options, "unit_height", 0), 0);
    qvxOptions::closeOptions(options);
    EXPECT_FALSE(qvxTest::fileExists(file()));
}

TEST_F(Options, KeysAreFoundInAnySectionAndWrittenIntoOptions)
{
    // An existing UTF-8 file keeps its encoding; the written key goes to the
    // top of [options] and its copies elsewhere go; other keys stay where
    // they are.
    writeFile(file(), "\xef\xbb\xbfqualitymode = yes\r\n[options]\r\na = 1\r\nunit_height = 2\r\n[other]\r\n"
                      "unit_height = 9\r\nAuto Scan VSTs = false\r\n");
    EXPECT_TRUE(qvxOptions::getOptionBool("qualitymode", false));
    EXPECT_FALSE(qvxOptions::getOptionBool("Auto Scan VSTs", true));

    qvxTextFile* options = qvxOptions::openOptions(true);
    qvxOptions::writeOptionInt(options, "unit_height", 5);
    EXPECT_EQ(qvxOptions::readOptionInt(options, "unit_height", 0), 5);
    qvxOptions::writeOptionBool(options, "auto select cabs", false);
    qvxOptions::closeOptions(options);
    EXPECT_EQ(readFile(file()), "\xef\xbb\xbfqualitymode = yes\r\n[options]\r\nauto select cabs = false\r\n"
                                "unit_height = 5\r\na = 1\r\n[other]\r\nAuto Scan VSTs = false\r\n");
}

// A key that stands outside [options] (above every section, in another
// section, or both, as hand edits and earlier versions left files) is
// changed by a write like any other: the value written is the value every
// later read gets, and the file keeps one line of the key.
TEST_F(Options, AWrittenOptionReadsBackWhereverTheKeyStoodBefore)
{
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"above every section", "qualitymode = on\r\n"},
        {"above [options]", "qualitymode = on\r\n[options]\r\nlog = true\r\n"},
        {"in another section", "[other]\r\nqualitymode = on\r\n[options]\r\nlog = true\r\n"},
        {"another section first", "[other]\r\nqualitymode = on\r\n"},
        {"twice in [options]", "[options]\r\nqualitymode = on\r\nqualitymode = on\r\n"},
        // What an earlier version left after writing "off" below a key that
        // stood above [options]: its last write is the option.
        {"left by an earlier version", "qualitymode = on\r\n[options]\r\nqualitymode = off\r\n"},
    };
    for (const Case& c : cases) {
        writeFile(file(), c.file);
        const bool before = qvxOptions::getOptionBool("qualitymode", false);
        EXPECT_EQ(before, c.file.find("qualitymode = off") == std::string::npos) << c.name;
        for (bool value : {!before, before, !before}) {
            qvxOptions::setOptionBool("qualitymode", value);
            EXPECT_EQ(qvxOptions::getOptionBool("qualitymode", !value), value) << c.name;
            EXPECT_EQ(qvxOptions::getOptionBool("log", false), c.file.find("log = true") != std::string::npos)
                << c.name;
            const std::string text = readFile(file());
            const size_t at = text.find("qualitymode");
            EXPECT_EQ(text.find("qualitymode", at + 1), std::string::npos) << c.name << ": " << text;
            EXPECT_LT(text.find("[options]"), at) << c.name << ": " << text;
        }
    }

    // "log once", which start-up clears after reading it true.
    writeFile(file(), "log once = true\r\n[options]\r\nlog = false\r\n");
    ASSERT_TRUE(qvxOptions::getOptionBool("log once", false));
    qvxOptions::setOptionBool("log once", false);
    EXPECT_FALSE(qvxOptions::getOptionBool("log once", true));

    // Text and integers alike, and an empty text makes the option missing.
    writeFile(file(), "name = old\r\n[s]\r\nunit_height = 7\r\n");
    qvxTextFile* options = qvxOptions::openOptions(true);
    EXPECT_TRUE(qvxOptions::writeOptionString(options, "name", " new "));
    qvxOptions::writeOptionInt(options, "unit_height", 3);
    EXPECT_EQ(qvxOptions::readOptionString(options, "name", "d"), "new");
    EXPECT_EQ(qvxOptions::readOptionInt(options, "unit_height", 0), 3);
    EXPECT_TRUE(qvxOptions::writeOptionString(options, "name", ""));
    EXPECT_EQ(qvxOptions::readOptionString(options, "name", "d"), "d");
    qvxOptions::closeOptions(options);
    options = qvxOptions::openOptions(false);
    EXPECT_EQ(qvxOptions::readOptionString(options, "name", "d"), "d");
    EXPECT_EQ(qvxOptions::readOptionInt(options, "unit_height", 0), 3);
    qvxOptions::closeOptions(options);
}

// A write that cannot be stored as read answers false and leaves the file
// and the lines as they were, copies elsewhere included.
TEST_F(Options, ARefusedWriteChangesNothing)
{
    const std::string before = "k = 1\r\n[a=b]\r\n[options]\r\nk = 2\r\n";
    writeFile(file(), before);
    qvxTextFile* options = qvxOptions::openOptions(true);
    EXPECT_FALSE(qvxOptions::writeOptionString(options, "[a", ""));
    EXPECT_FALSE(qvxOptions::writeOptionString(options, "k", "two\nlines"));
    EXPECT_FALSE(qvxOptions::writeOptionString(options, " k", "3"));
    EXPECT_EQ(options->GetLineCount(), 4u);
    EXPECT_EQ(qvxOptions::readOptionString(options, "k", "d"), "2");
    qvxOptions::closeOptions(options);
    EXPECT_EQ(readFile(file()), before);
}

TEST_F(Options, OptionsFileThatIsAFolderIsLeftAlone)
{
    ASSERT_EQ(mkdir(file().c_str(), 0755), 0);
    EXPECT_TRUE(qvxOptions::getOptionBool("auto select cabs", true));
    qvxTextFile* options = qvxOptions::openOptions(true);
    {
        wxLogNull quiet;
        EXPECT_FALSE(qvxOptions::writeOptionString(options, "log", "true"));
    }
    qvxOptions::closeOptions(options);
    struct stat st;
    ASSERT_EQ(stat(file().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(Options, UnreadableFileIsNeverOverwritten)
{
    const std::string content = "[options]\r\nqualitymode = true\r\nunit_height = 4\r\n";
    writeFile(file(), content);
    chmod(m_dir.path().c_str(), 0777);   // the folder is writable, the file is not readable
    chmod(file().c_str(), 0);
    const int result = qvxTest::runUnprivileged([&] {
        wxLogNull quiet;
        if (qvxOptions::getOptionBool("qualitymode", false))
            return 1;   // it could be read after all
        qvxTextFile* options = qvxOptions::openOptions(true);
        const bool written = qvxOptions::writeOptionString(options, "log once", "false");
        qvxOptions::closeOptions(options);
        qvxOptions::setOptionBool("log", true);
        return written ? 2 : 0;
    });
    if (result == qvxTest::kCannotDropRights)
        GTEST_SKIP() << "running as root and no unprivileged user can be assumed";
    EXPECT_EQ(result, 0);
    chmod(file().c_str(), 0644);
    EXPECT_EQ(readFile(file()), content);
}

// Until the file clock has moved past the file's last change: from then on
// a change of the file shows in its times.
void letTheFileClockPass(const std::string& path)
{
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec))
            return;
        const timespec step{0, 1000000};
        nanosleep(&step, nullptr);
    }
}

// A rack of many modules asks the same options of a long file: it is read
// once, and read again only once it changed, by this process or another.
TEST_F(Options, ALongFileIsReadOnceUntilItChanges)
{
    std::string text = "[options]\r\nAuto Scan VSTs = false\r\n";
    for (int k = 0; k < 100000; ++k)
        text += "key " + std::to_string(k) + " = " + std::to_string(k) + "\r\n";
    text += "auto select cabs = no\r\n";
    writeFile(file(), text);
    letTheFileClockPass(file());

    EXPECT_FALSE(qvxOptions::getOptionBool("Auto Scan VSTs", true));
    const long long start = static_cast<long long>(qvxTest::readCalls());
    for (int module = 0; module < 128; ++module) {
        ASSERT_FALSE(qvxOptions::getOptionBool("Auto Scan VSTs", true));
        ASSERT_FALSE(qvxOptions::getOptionBool("auto select cabs", true));
    }
    if (start >= 0) {
        EXPECT_LT(static_cast<long long>(qvxTest::readCalls()) - start, 10);
    }

    // Written here: the next read has the value written.
    qvxOptions::setOptionBool("Auto Scan VSTs", true);
    EXPECT_TRUE(qvxOptions::getOptionBool("Auto Scan VSTs", false));
    letTheFileClockPass(file());
    EXPECT_TRUE(qvxOptions::getOptionBool("Auto Scan VSTs", false));

    // Replaced by another program, then changed in place keeping its size
    // and modification time: each change is read.
    const std::string other = m_dir.file("options.new");
    writeFile(other, "[options]\r\nAuto Scan VSTs = nope\r\n");
    ASSERT_EQ(rename(other.c_str(), file().c_str()), 0);
    EXPECT_FALSE(qvxOptions::getOptionBool("Auto Scan VSTs", true));
    letTheFileClockPass(file());
    EXPECT_FALSE(qvxOptions::getOptionBool("Auto Scan VSTs", true));
    struct stat st;
    ASSERT_EQ(stat(file().c_str(), &st), 0);
    writeFile(file(), "[options]\r\nAuto Scan VSTs = true\r\n");
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, file().c_str(), times, 0), 0);
    EXPECT_TRUE(qvxOptions::getOptionBool("Auto Scan VSTs", false));

    std::remove(file().c_str());
    EXPECT_FALSE(qvxOptions::getOptionBool("Auto Scan VSTs", false));
}

}  // namespace
