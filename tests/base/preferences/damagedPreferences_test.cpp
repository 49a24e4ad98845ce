// A preferences file the store cannot read whole is kept beside itself as
// "<file>.damaged" before the next save replaces it; a whole file is not
// copied; something that is no regular file at the path (a FIFO) is neither
// opened, so the start cannot hang on it, nor replaced.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "base/preferences/qvxPref.h"
#include "tests/base/preferences/prefBytes.h"
#include "tests/support/qvxTestSupport.h"

using namespace qvxTestPref;

TEST(DamagedPreferences, UnreadFileIsKeptBesideItsReplacement)
{
    const Bytes whole = header() + intRecord("audio tech", 12) + stringRecord("audio configuration md5", "abc");
    struct Case {
        const char* what;
        Bytes file;
        bool copied;
        int32_t tech;   // what the store reads afterwards; -1: nothing
    };
    const Case cases[] = {
        {"whole", whole, false, 12},
        {"a size word cut short", whole + Bytes("\x10\x02", 2), true, 12},
        {"a size no record has", header() + intRecord("audio tech", 12) + Bytes("\x05\0\0\0xxxx", 8), true, 12},
        {"the last record cut", header() + intRecord("audio tech", 12) + stringRecord("k", "v").substr(0, 900), true,
         12},
        {"a newer version", header(7) + intRecord("audio tech", 12), true, -1},
        {"no header at all", Bytes("garbage"), true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvxTest::TempDir dir;
        const std::string path = dir.file("preferences.dat");
        qvxTest::writeFile(path, c.file);
        qvxTest::writeFile(path + ".damaged", "an older copy");
        if (!c.copied)
            std::remove((path + ".damaged").c_str());
        {
            qvxPref prefs(path);
            EXPECT_EQ(prefs.getInt("audio tech", -1), c.tech);
            prefs.setInt("audio tech", 8);
        }   // saved: the unread file is replaced
        EXPECT_NE(qvxTest::readFile(path), c.file);
        if (c.copied)
            EXPECT_EQ(qvxTest::readFile(path + ".damaged"), c.file) << "one copy, the latest";
        else
            EXPECT_FALSE(qvxTest::fileExists(path + ".damaged"));
        qvxPref again(path);
        EXPECT_EQ(again.getInt("audio tech", -1), 8);
        again.setPath("");
    }
}

TEST(DamagedPreferences, FifoAtThePathIsNotOpened)
{
    qvxTest::TempDir dir;
    const std::string path = dir.file("preferences.dat");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    qvxPref prefs;
    prefs.setPath(path);
    EXPECT_FALSE(prefs.load());   // would wait for a writer for ever
    EXPECT_FALSE(qvxTest::fileExists(path + ".damaged"));
    prefs.setInt("audio tech", 12);
    EXPECT_FALSE(prefs.save()) << "what is not a regular file is not replaced either";
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    prefs.setPath("");
}
