/*
 * Checks how the installation folder is found from a registry value, how data paths are joined to
 * it, and what is reported when it can't be found. Most lookups go through one helper, which
 * points the registry at a chosen value, catches the message text in a global and returns the
 * folder. The settled data folder outlives each call, so the tests depend on the order of lookups
 * and data path requests.
 */
#include "base/core/qvxAppPaths.h"

#include "storage/programs/qvxOptions.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "tests/support/qvxTestSupport.h"
#include "base/message/qvxPathReports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using qvxTest::TempDir;

std::string g_message;
// Keeps only the latest text, so a test that expects silence must start from an empty g_message.
int32_t capture(int32_t, const char* text, const char*, bool, wxWindow*)
{
    g_message = text;
    return 4;
}

// Clears the old message before the lookup, so an empty g_message afterwards means this lookup
// reported nothing. The presenter is removed again before returning.
std::string installationFrom(const TempDir& registryDir, const std::string& value)
{
    qvxTest::useRegistry(registryDir, value);
    g_message.clear();
    qvxMessageSetPresenter(capture);
    std::string folder = qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxMessageSetPresenter(nullptr);
    return folder;
}

// Declared first: it needs a process in which no data folder was ever settled.
TEST(NoDataFolder, NothingIsWrittenAtTheRootAndItIsReportedOnce)
{
    TempDir dir;
    EXPECT_EQ(installationFrom(dir, dir.file("not-there")), "");
    EXPECT_EQ(qvxGetDataPath(""), "");
    // Stops the test here if a folder is settled, since the calls below would then work on real
    // files.
    ASSERT_EQ(qvxDataFolder(), "");

    // A machine may already have these files at the root, so their presence is compared before and
    // after instead of being ruled out.
    const bool rootOptionsBefore = qvxTest::fileExists("/options.ini");
    const bool rootSessionBefore = qvxTest::fileExists("/Session.htm");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(qvxReportedDataFilePath("options.ini"), "");
    const std::string first = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(first.find("no data folder"), std::string::npos) << first;

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(qvxReportedDataFilePath("Session.htm"), "");
    qvxOptions::setOptionBool("log once", false);
    EXPECT_TRUE(qvxOptions::getOptionBool("auto select cabs", true));
    EXPECT_FALSE(qvxStartSessionLog("doZiderev"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");   // once is enough
    EXPECT_EQ(qvxTest::fileExists("/options.ini"), rootOptionsBefore);
    EXPECT_EQ(qvxTest::fileExists("/Session.htm"), rootSessionBefore);
}

TEST(AppPaths, StripFileName)
{
    // The cut is at the last separator of either kind, which goes too: "a\b/c" gives "a\b", "a/b/"
    // loses just its final slash, and a bare name leaves nothing.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"C:\\a\\b.exe", "C:\\a"}, {"/usr/lib/vst/CorvaneVst.so", "/usr/lib/vst"}, {"b.exe", ""},
                 {"", ""}, {"/x", ""}, {"a/b/", "a/b"}, {"a\\b/c", "a\\b"}};
    for (const Case& c : cases) {
        std::string path = c.in;
        qvxStripFileName(path);
        EXPECT_EQ(path, c.out) << c.in;
    }
}

TEST(AppPaths, ModuleFolderIsThatOfTheProgram)
{
    EXPECT_EQ(qvxInitModulePaths(), std::filesystem::canonical("/proc/self/exe").parent_path().string());
    EXPECT_EQ(qvxModuleFolder(), std::filesystem::canonical("/proc/self/exe").parent_path().string());
}

TEST(AppPaths, DataPathRules)
{
    TempDir dir;
    const std::string inst = dir.path();
    // The lookup returns the value as stored, slash included, yet both forms must give the same
    // data paths.
    for (const std::string& stored : {inst, inst + "/"}) {
        ASSERT_EQ(installationFrom(dir, stored), stored);
        EXPECT_EQ(g_message, "");
        EXPECT_EQ(qvxRegistryKey(), "SOFTWARE\\Tolvik Electronics\\Corvane Trion");
        // One separator is dropped from each end, so "banks//" keeps one slash. A leading
        // backslash serves as the joint itself: "\banks\" becomes inst + "\banks".
        struct Case {
            const char* relative;
            std::string result;
        } cases[] = {{"", inst},
                     {"banks", inst + "/banks"},
                     {"/banks/", inst + "/banks"},
                     {"\\banks\\", inst + "\\banks"},
                     {"banks//", inst + "/banks/"},
                     {"skins/default", inst + "/skins/default"}};
        for (const Case& c : cases) {
            EXPECT_EQ(qvxGetDataPath(c.relative), c.result) << stored << " + " << c.relative;
            // Asking for a data path also settles it as the data folder.
            EXPECT_EQ(qvxDataFolder(), c.result);
        }
        // The last case left the folder at skins/default; an empty request brings it back to the
        // root of the installation.
        qvxGetDataPath("");
        EXPECT_EQ(qvxDataFilePath("options.ini"), inst + "/options.ini");
        EXPECT_EQ(qvxDataFilePath("/Session.htm"), inst + "/Session.htm");
    }
}

TEST(AppPaths, RelativeInstallationFolderIsTakenFromTheWorkingFolder)
{
    TempDir dir;
    mkdir(dir.file("inst").c_str(), 0755);
    const std::string previous = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    EXPECT_EQ(installationFrom(dir, "inst/"), "inst/");
    // The path stays relative, so it holds only while the working folder is unchanged.
    EXPECT_EQ(qvxGetDataPath(""), "inst");
    EXPECT_EQ(qvxDataFilePath("options.ini"), "inst/options.ini");
    // The working folder belongs to the whole process, so it is restored before the temporary
    // folder goes away.
    ASSERT_EQ(chdir(previous.c_str()), 0);
}

TEST(AppPaths, MissingOrWrongInstallationFolderIsReported)
{
    TempDir dir;
    qvxTest::writeFile(dir.file("a-file"), "x");
    // A plain file at the stored path counts as missing, just like a path that doesn't exist.
    struct Case {
        std::string stored;
        std::string shown;
    } cases[] = {{dir.file("missing"), dir.file("missing")}, {dir.file("a-file"), dir.file("a-file")}, {"", ""}};
    for (const Case& c : cases) {
        EXPECT_EQ(installationFrom(dir, c.stored), "") << c.stored;
        EXPECT_EQ(g_message, "Could not find directory \"" + c.shown + "\"\nCorvane Trion may not be installed properly.");
        EXPECT_EQ(qvxInstallationFolder(), "");
        // A failed lookup must give an empty path, not "/banks" or a folder left from an earlier
        // success.
        EXPECT_EQ(qvxGetDataPath("banks"), "");
    }
    // No registry value at all (an empty registry file first in the search).
    qvxTest::writeFile(dir.file("empty.ini"), "");
    setenv("QVX_REGISTRY", dir.file("empty.ini").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    g_message.clear();
    qvxMessageSetPresenter(capture);
    // The build's own registry.ini beside the test binary names a folder, so
    // a key nobody defines stands in for "not installed".
    EXPECT_EQ(qvxGetInstallationDir("Nothing", "Nobody"), "");
    qvxMessageSetPresenter(nullptr);
    EXPECT_EQ(g_message, "Could not find directory \"\"\nNothing may not be installed properly.");
}

}  // namespace
