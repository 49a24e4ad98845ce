/*
 * Exercises qvxFile, the fixed-size text fields and qvxWriteFileReplacing with real files and raw
 * buffers, and compares the bytes that are left. Tests that touch the disk work in a TempDir of
 * their own, so what one leaves behind cannot change the result of another. Failure messages are
 * caught instead of shown: report() installs a presenter that puts flags and text into g_reported,
 * then removes it. That string is shared, so report() must not run on two threads at once.
 */
#include "base/core/qvxFile.h"

#include "base/message/qvxMessage.h"
#include "tests/support/qvxTestSupport.h"
#include "base/message/qvxPathReports.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

using qvxTest::readFile;
using qvxTest::TempDir;
using qvxTest::writeFile;

// Modes 0 and 2 need an existing file, 1, 3 and 5 create a missing one, and 4 opens only if
// nothing is there. On "abc", mode 2 overwrites from the start ("Zbc"), mode 3 appends ("abcZ"),
// and 1 and 5 empty the file first ("Z"). An unknown mode such as 99 behaves like 0.
TEST(File, OpenModes)
{
    struct Case {
        int32_t mode;
        bool exists;      // "abc" is there before
        bool opens;
        bool writes;      // writing "Z" at the start position succeeds
        const char* after;  // content afterwards; null: no file
    } cases[] = {
        {0, true, true, false, "abc"},   {0, false, false, false, nullptr},
        {1, true, true, true, "Z"},      {1, false, true, true, "Z"},
        {2, true, true, true, "Zbc"},    {2, false, false, false, nullptr},
        {3, true, true, true, "abcZ"},   {3, false, true, true, "Z"},
        {4, true, false, false, "abc"},  {4, false, true, true, "Z"},
        {5, true, true, true, "Z"},      {5, false, true, true, "Z"},
        {99, true, true, false, "abc"},  {-1, false, false, false, nullptr},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("f.bin");
        if (c.exists)
            writeFile(path, "abc");
        {
            // Lives in an inner block so that its destructor has run before the content is read
            // back below.
            qvxFile file(path, c.mode);
            ASSERT_EQ(file.IsOpened(), c.opens) << c.mode << (c.exists ? " existing" : " missing");
            if (c.opens) {
                wxLogNull quiet;   // the failing writes of read-only modes
                EXPECT_EQ(file.Write("Z", 1) == 1, c.writes) << c.mode;
            }
            if (c.mode == 5) {   // reopened for reading and writing
                char back = 0;
                // The write left the position after the Z; without the seek the read would meet
                // the end of the file.
                file.Seek(0);
                EXPECT_EQ(file.read(&back, 1), 1);
                EXPECT_EQ(back, 'Z');
            }
        }
        if (c.after)
            EXPECT_EQ(readFile(path), c.after) << c.mode;
        else
            EXPECT_FALSE(qvxTest::fileExists(path)) << c.mode;
    }
}

// POSIX lets a plain read-only open of a folder succeed, so mode 0 needs a check beyond the open
// call itself.
TEST(File, FoldersNeverOpenAsFiles)
{
    TempDir dir;
    for (int32_t mode : {0, 2, 3}) {
        qvxFile file(dir.path(), mode);
        EXPECT_FALSE(file.IsOpened()) << mode;
    }
}

TEST(File, ReadAllAndRead)
{
    TempDir dir;
    // The length 10 is given because the text begins with a zero byte, which would end a C string
    // at once. With the tail it makes 70010 bytes, more than a 64 KiB buffer holds.
    const std::string data = std::string("\0\x01\x02 bytes\xff", 10) + std::string(70000, 'q');
    writeFile(dir.file("data"), data);
    qvxFile file(dir.file("data"), 0);
    char first[4];
    EXPECT_EQ(file.read(first, 4), 4);   // readAll starts from the beginning anyway
    int32_t size = -1;
    uint8_t* all = file.readAll(size);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(size, int32_t(data.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(all), size_t(size)), data);
    delete[] all;

    writeFile(dir.file("empty"), "");
    qvxFile empty(dir.file("empty"), 0);
    size = -1;
    uint8_t* none = empty.readAll(size);
    // An empty file gives a buffer that is not null and must be deleted; null with size 0 is the
    // answer for a failed read.
    EXPECT_NE(none, nullptr);
    EXPECT_EQ(size, 0);
    delete[] none;

    qvxFile missing(dir.file("missing"), 0);
    // Preset to -1 so that the 0 below shows that readAll sets the size on failure too.
    size = -1;
    EXPECT_EQ(missing.readAll(size), nullptr);
    EXPECT_EQ(size, 0);

    // A read error (reading a write-only file) answers 0 bytes, as does readAll.
    qvxFile writeOnly(dir.file("data"), 3);
    EXPECT_EQ(writeOnly.read(first, 4), 0);
    EXPECT_EQ(writeOnly.readAll(size), nullptr);
    EXPECT_EQ(size, 0);
}

// The last report as "flags:text"; still empty after a report if the presenter was not called.
std::string g_reported;
int32_t reportPresenter(int32_t flags, const char* text, const char*, bool, wxWindow*)
{
    g_reported = std::to_string(flags) + ":" + text;
    return 4;
}

// Clears the old text first, so that a report that never arrives cannot pass with the previous
// one.
std::string report(const std::string& path)
{
    g_reported.clear();
    qvxMessageSetPresenter(reportPresenter);
    qvxReportFileOpenFailure(path);
    qvxMessageSetPresenter(nullptr);
    return g_reported;
}

TEST(File, OpenFailureTexts)
{
    TempDir dir;
    writeFile(dir.file("ok.wav"), "RIFF");
    EXPECT_EQ(report(dir.path()), "516:Tried to open file " + dir.path() + "\nbut it is really a directory.");
    EXPECT_EQ(report(dir.file("gone.wav")), "516:The file " + dir.file("gone.wav") + "\ndoes not seem to exist.");
    // This file can be opened, so neither a folder, a missing file nor missing rights explains a
    // failure, and the text for an unknown error remains.
    EXPECT_EQ(report(dir.file("ok.wav")), "516:Unknown error opening file " + dir.file("ok.wav"));
}

TEST(File, OpenFailureTextForAnUnreadableFile)
{
    TempDir dir;
    // Another user needs search permission on the folder; without it the lookup could fail before
    // the file's own rights matter.
    chmod(dir.path().c_str(), 0755);
    const std::string path = dir.file("secret.wav");
    writeFile(path, "RIFF");
    // Must follow the write: with mode 0 an ordinary owner could no longer open the file to fill
    // it.
    chmod(path.c_str(), 0);
    // Root reads every file: the check runs as an unprivileged user.
    const int result = qvxTest::runUnprivileged([&] {
        return report(path) == "516:You do not have read permission to the file\n" + path ? 0 : 1;
    });
    if (result == qvxTest::kCannotDropRights)
        GTEST_SKIP() << "running as root and no unprivileged user can be assumed";
    EXPECT_EQ(result, 0);
}

TEST(FixedText, MatchesIconvUtf32BigEndian)
{
    TempDir dir;
    const std::string text = "Grüße, Ünïcødé € 𝄞 ok";
    for (int32_t size : {128, 256, 1024, 2048}) {
        // Filled with 0xcc so that any byte after the text that is not set to zero shows up in the
        // comparison.
        std::vector<uint8_t> field(size_t(size), 0xcc);
        qvxStringToFixedBuffer(text, field.data(), size);
        std::string expected = qvxTest::iconvFromUtf8(text, "UTF-32BE", dir.file("t"));
        // 21 characters of 4 bytes each, 84 in all. The clef, a surrogate pair in UTF-16, is a
        // single unit here, so even the 128-byte field has room for the text and its zero unit.
        ASSERT_EQ(expected.size(), 4u * 21u);
        expected.resize(size_t(size), '\0');
        EXPECT_EQ(std::string(field.begin(), field.end()), expected) << size;
        EXPECT_EQ(qvxStringFromFixedBuffer(field.data(), size), text) << size;
    }
}

TEST(FixedText, FieldsHoldAtMostSizeMinusFourBytesOfText)
{
    uint8_t field[20];
    // 20 bytes are five units and the last stays zero, so four characters fit and "456789" is
    // dropped.
    qvxStringToFixedBuffer("0123456789", field, 20);
    const uint8_t expected[20] = {0, 0, 0, '0', 0, 0, 0, '1', 0, 0, 0, '2', 0, 0, 0, '3', 0, 0, 0, 0};
    EXPECT_EQ(memcmp(field, expected, 20), 0);
    EXPECT_EQ(qvxStringFromFixedBuffer(field, 20), "0123");

    qvxStringToFixedBuffer("", field, 20);
    // The field held "0123" before, so 20 zeros show that the whole field is cleared and not just
    // its first unit.
    EXPECT_EQ(std::count(field, field + 20, 0), 20);
    EXPECT_EQ(qvxStringFromFixedBuffer(nullptr, 20), "");
}

TEST(FixedText, DamagedFieldsAreReadWithinTheirSize)
{
    // No zero unit at all, then a unit that is no character.
    const uint8_t unterminated[8] = {0, 0, 0, 'A', 0, 0, 0, 'B'};
    EXPECT_EQ(qvxStringFromFixedBuffer(unterminated, 8), "AB");
    const uint8_t invalid[8] = {0xff, 0xff, 0xff, 0xff, 0, 0, 0xd8, 0};
    // 0xffffffff lies beyond U+10FFFF and 0xd800 is a lone surrogate; each becomes U+FFFD, which
    // is EF BF BD in UTF-8.
    EXPECT_EQ(qvxStringFromFixedBuffer(invalid, 8), "\xef\xbf\xbd\xef\xbf\xbd");
}

TEST(ReplaceFile, WritesNewContentAndKeepsPermissions)
{
    TempDir dir;
    const std::string path = dir.file("bank.bank");
    writeFile(path, "old");
    // Under the common umask 022 a new file would get 0644, so a replacement that did not take
    // over the old mode would be noticed.
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(qvxWriteFileReplacing(path, "new content", 11));
    EXPECT_EQ(readFile(path), "new content");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A link is followed: the link stays, its target gets the content.
    const std::string link = dir.file("link.bank");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    // Renaming a new file onto the link's own path would turn the link into a regular file and
    // leave the target with its old content.
    ASSERT_TRUE(qvxWriteFileReplacing(link, "via link", 8));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFile(path), "via link");
}

TEST(ReplaceFile, FailedWriteLeavesTheOldFileIntact)
{
    TempDir dir;
    // A name so long that no temporary name beside it fits: the temporary file
    // cannot be made, which root cannot override.
    const std::string path = dir.file(std::string(250, 'n'));
    // 250 characters stay under the usual limit of 255 for a name, so this file can be made, while
    // a suffix longer than five cannot be added.
    writeFile(path, "previous content");
    EXPECT_FALSE(qvxWriteFileReplacing(path, "new", 3));
    EXPECT_EQ(readFile(path), "previous content");
    // The one entry is the old file: the failed attempt left nothing beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    EXPECT_FALSE(qvxWriteFileReplacing(dir.path(), "x", 1));              // a folder
    EXPECT_FALSE(qvxWriteFileReplacing(dir.file("no/such/dir"), "x", 1));  // no folder for it
    EXPECT_FALSE(qvxWriteFileReplacing("", "x", 1));
}

}  // namespace
