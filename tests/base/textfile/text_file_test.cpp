/*
 * Checks the text file class from raw bytes to lines and back, then its key and value look-up, and
 * finally the rewriting of single keys on disk. Tests of parsing use readFromBytes and toBytes
 * without a file; the others work in a temporary folder and compare the bytes found there. Lines
 * are held as UTF-8 with a line end type each, so an untouched line can be written back as it was.
 * A file has to be opened or created before it is written.
 */
#include "base/textfile/qvxTextFile.h"

#include "tests/support/qvxTestSupport.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

using qvxTest::readFile;
using qvxTest::TempDir;
using qvxTest::writeFile;

struct Line {
    std::string text;
    int32_t type;
    // Lets whole vectors of lines be compared with a single EXPECT_EQ.
    bool operator==(const Line&) const = default;
};

std::vector<Line> linesOf(const qvxTextFile& file)
{
    std::vector<Line> lines;
    for (size_t i = 0; i < file.GetLineCount(); ++i)
        lines.push_back({file.GetLine(i), file.GetLineType(i)});
    return lines;
}

// GoogleTest finds this by argument-dependent look-up, so it has to stay in the namespace of Line;
// failures then show text and type instead of raw bytes.
void PrintTo(const Line& line, std::ostream* os)
{
    *os << "{\"" << line.text << "\", " << line.type << "}";
}

// On a line, N means that no line end follows it. Passed to toBytes, it asks for each line to keep
// the end it has.
constexpr int32_t N = qvxTextFileType_None, U = qvxTextFileType_Unix, D = qvxTextFileType_Dos,
                  M = qvxTextFileType_Mac;

TEST(TextFile, EncodingDetection)
{
    // Strings containing zero bytes are given with their length, as a plain literal would end at
    // the first zero. Without a mark, the position of the zero bytes decides: 61 00 62 00 is
    // little-endian UTF-16, 00 61 00 62 big-endian. FF FE 00 00 has to be recognised as UTF-32
    // although it begins like the UTF-16 mark. An incomplete UTF-8 mark, EF BB, is read as two
    // Latin-1 characters.
    struct Case {
        std::string bytes;
        int32_t encoding;
        std::vector<Line> lines;
    } cases[] = {
        {"", 0, {}},
        {std::string("\xff\xfe\x61\x00", 4), 3, {{"a", N}}},
        {std::string("\x61\x00\x62\x00", 4), 3, {{"ab", N}}},
        {"abc", 0, {{"abc", N}}},
        {std::string("\xfe\xff\x00\x61", 4), 2, {{"a", N}}},
        {std::string("\x00\x61\x00\x62", 4), 2, {{"ab", N}}},
        {"\xef\xbb\xbf" "a\xc3\xa9", 1, {{"a\xc3\xa9", N}}},
        {std::string("\x00\x00\xfe\xff\x00\x00\x00\x61", 8), 4, {{"a", N}}},
        {std::string("\xff\xfe\x00\x00\x61\x00\x00\x00", 8), 5, {{"a", N}}},
        {"caf\xe9\n", 0, {{"caf\xc3\xa9", U}}},   // ANSI is ISO 8859-1
        {"\xef\xbb", 0, {{"\xc3\xaf\xc2\xbb", N}}},
    };
    for (const Case& c : cases) {
        qvxTextFile file;
        file.readFromBytes(c.bytes);
        EXPECT_EQ(file.getEncoding(), c.encoding) << c.bytes;
        EXPECT_EQ(linesOf(file), c.lines) << c.bytes;
    }
}

TEST(TextFile, LineEndsAreKeptPerLineAndWrittenBackUnchanged)
{
    // A CR directly before an LF belongs to a Dos line end, and any other CR ends a Mac line:
    // "a\r\r\n" is "a" with a Mac end and an empty line with a Dos end. A line end at the end of
    // the bytes does not open another empty line.
    struct Case {
        std::string bytes;
        std::vector<Line> lines;
    } cases[] = {
        {"a\nb", {{"a", U}, {"b", N}}},
        {"a\r\nb\r\n", {{"a", D}, {"b", D}}},
        {"a\rb\r", {{"a", M}, {"b", M}}},
        {"a\r\rb", {{"a", M}, {"", M}, {"b", N}}},
        {"\n\n", {{"", U}, {"", U}}},
        {"x\n\r\ny\rz", {{"x", U}, {"", D}, {"y", M}, {"z", N}}},
        {"\r", {{"", M}}},
        {"a\r\r\n", {{"a", M}, {"", D}}},
    };
    for (const Case& c : cases) {
        qvxTextFile file;
        file.readFromBytes(c.bytes);
        EXPECT_EQ(linesOf(file), c.lines) << c.bytes;
        EXPECT_EQ(file.toBytes(N), c.bytes);
    }
    qvxTextFile file;
    // The last line has no end of its own, yet gets one when a type is requested.
    file.readFromBytes("a\nb\r\nc");
    EXPECT_EQ(file.toBytes(D), "a\r\nb\r\nc\r\n");   // a requested type applies to every line
}

TEST(TextFile, EveryEncodingRoundTripsAndMatchesIconv)
{
    TempDir dir;
    // Covers each line end type and an unterminated last line. The last character of the name lies
    // above U+FFFF and needs a surrogate pair in UTF-16; the Latin-1 set below stops at ÿ, which
    // is 0xFF, the highest value of a byte.
    const std::vector<Line> unicode = {{"[options]", D}, {"name = Grüße € 𝄞", U}, {"", M}, {"last", N}};
    const std::vector<Line> latin1 = {{"[options]", D}, {"name = Grüße ÿ", U}, {"", M}, {"last", N}};
    struct Case {
        int32_t encoding;
        const char* iconvName;
        std::string mark;
    } cases[] = {
        {1, "UTF-8", "\xef\xbb\xbf"},
        {2, "UTF-16BE", std::string("\xfe\xff", 2)},
        {3, "UTF-16LE", std::string("\xff\xfe", 2)},
        {4, "UTF-32BE", std::string("\0\0\xfe\xff", 4)},
        {5, "UTF-32LE", std::string("\xff\xfe\0\0", 4)},
        {0, "ISO-8859-1", ""},
    };
    for (const Case& c : cases) {
        const std::vector<Line>& lines = c.encoding == 0 ? latin1 : unicode;
        const std::string path = dir.file(std::string("t-") + c.iconvName + ".ini");
        qvxTextFile out(path);
        out.setEncoding(c.encoding);
        // Write refuses a file that was neither opened nor created, so this has to come first.
        ASSERT_TRUE(out.Create());
        std::string utf8;
        for (const Line& l : lines) {
            out.AddLine(l.text, l.type);
            utf8 += l.text + (l.type == D ? "\r\n" : l.type == U ? "\n" : l.type == M ? "\r" : "");
        }
        ASSERT_TRUE(out.Write());
        // The mark is put in front by hand because iconv writes none for encoding names that state
        // the byte order.
        const std::string expected = c.mark + qvxTest::iconvFromUtf8(utf8, c.iconvName, dir.file("scratch"));
        EXPECT_EQ(readFile(path), expected) << c.iconvName;

        // And a file made by iconv reads back as the lines.
        writeFile(path, expected);
        qvxTextFile in(path);
        ASSERT_TRUE(in.Open());
        EXPECT_EQ(in.getEncoding(), c.encoding) << c.iconvName;
        EXPECT_EQ(linesOf(in), lines) << c.iconvName;
    }
}

TEST(TextFile, AnsiCannotHoldWhatIsAboveLatin1)
{
    qvxTextFile file;
    // A file that has read nothing uses the single-byte encoding, where é is E9 and € has no place
    // and turns into one question mark.
    file.AddLine("€ and é", N);
    EXPECT_EQ(file.toBytes(N), "? and \xe9");
}

TEST(TextFile, KeyValueLines)
{
    qvxTextFile file;
    // The first equals sign separates key and value, so "c = 2 = 3" holds "2 = 3". Blanks around
    // both are trimmed, but those inside stay. An empty value counts as missing, and so does a
    // line with an empty key.
    file.readFromBytes("a = 1\nb=\n=x\nKey = K\nkey = k\n  spaced key  =  v v  \nc = 2 = 3\n");
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {{"a", "1"},   {"b", "default"}, {"", "default"},     {"=x", "default"},
                 {"Key", "K"}, {"key", "k"},     {"spaced key", "v v"}, {"c", "2 = 3"}};
    for (const Case& c : cases)
        EXPECT_EQ(file.getValue(c.key, "default"), c.value) << c.key;
}

// The one-pass lookup a reader of many keys uses gives what getValue gives
// for every key, the first line of a repeated key included, and holds no
// key that getValue would not find.
TEST(TextFile, AllValuesInOnePassAgreeWithGetValue)
{
    qvxTextFile file;
    file.readFromBytes("[one]\na = 1\nb=\n=x\nKey = K\n[two]\nkey = k\na = again\n  spaced key  =  v v  \n"
                       "c = 2 = 3\nno equals sign\n");
    // The second "a" lies in another section, yet does not replace the 1, since sections play no
    // part here. "b=" and "=x" are left out, because getValue would answer its fallback for them.
    const std::unordered_map<std::string, std::string> values = file.getValues();
    const std::unordered_map<std::string, std::string> expected{
        {"a", "1"}, {"Key", "K"}, {"key", "k"}, {"spaced key", "v v"}, {"c", "2 = 3"}};
    EXPECT_EQ(values, expected);
    for (const auto& [key, value] : values)
        EXPECT_EQ(file.getValue(key, "default"), value) << key;
}

TEST(TextFile, ValuesInSections)
{
    qvxTextFile file;
    file.readFromBytes("top = 0\r\n[Options]\r\nname = \"quoted\"\r\n[other]\r\nonly = here\r\n [options]\r\n"
                       "late = x\r\n");
    std::string value;
    // Section names match without regard to case, and the third argument decides whether
    // surrounding quotes are taken off the value.
    EXPECT_TRUE(file.getValueInSection("options", "name", true, value));
    EXPECT_EQ(value, "quoted");
    EXPECT_TRUE(file.getValueInSection("OPTIONS", "name", false, value));
    EXPECT_EQ(value, "\"quoted\"");
    EXPECT_FALSE(file.getValueInSection("options", "only", false, value));
    // A failed look-up empties the result, so the text found by the call before does not linger.
    EXPECT_EQ(value, "");
    EXPECT_FALSE(file.getValueInSection("options", "top", false, value));
    // A header with blanks before it is a header, but of no section by that name.
    EXPECT_FALSE(file.getValueInSection("options", "late", false, value));
    // An empty section name searches the whole file, across its headers.
    EXPECT_TRUE(file.getValueInSection("", "only", false, value));
    EXPECT_EQ(value, "here");
}

class SetValue : public ::testing::Test {
protected:
    // Writes bytes as the file, runs setValue, answers the file's bytes after.
    std::string after(const std::string& before, const std::string& section, const std::string& key,
                      const std::string& value, bool remove = false, bool* result = nullptr)
    {
        writeFile(m_dir.file("f.ini"), before);
        qvxTextFile file(m_dir.file("f.ini"));
        EXPECT_TRUE(file.Open());
        // No Write follows: setValue saves the file itself, and the bytes are then read from disk,
        // so each comparison covers the saving too.
        const bool r = file.setValue(section, key, value, remove);
        if (result)
            *result = r;
        return readFile(m_dir.file("f.ini"));
    }
    TempDir m_dir;
};

TEST_F(SetValue, NewSectionGoesToTheEndWithCrLf)
{
    bool result = false;
    // The unterminated "last" is first closed with LF, the line end already used in the file,
    // while the added lines get CR LF. An empty file gets no blank line in front of the header.
    EXPECT_EQ(after("x = 1\nlast", "options", "k", "v", false, &result), "x = 1\nlast\n[options]\r\nk = v\r\n");
    EXPECT_TRUE(result);
    EXPECT_EQ(after("", "options", "k", "v"), "[options]\r\nk = v\r\n");
    EXPECT_EQ(after("x = 1\n", "options", "k", "v"), "x = 1\n[options]\r\nk = v\r\n");
}

TEST_F(SetValue, KeyMovesToTheTopOfItsSection)
{
    // The new line goes directly below the header and only the first old copy in the section is
    // removed. "k = second" stays, but a look-up takes the first match and so finds the new value.
    // The header keeps its own spelling.
    EXPECT_EQ(after("[OPTIONS]\r\na = 1\r\nk = old\r\nb = 2\r\nk = second\r\n[next]\r\nk = other\r\n", "options",
                    "k", "new"),
              "[OPTIONS]\r\nk = new\r\na = 1\r\nb = 2\r\nk = second\r\n[next]\r\nk = other\r\n");
    // Only in a later section: the key is added to ours, the other stays.
    EXPECT_EQ(after("[options]\r\na = 1\r\n[next]\r\nk = other", "options", "k", "new"),
              "[options]\r\nk = new\r\na = 1\r\n[next]\r\nk = other");
    // The header is the last line.
    EXPECT_EQ(after("a = 1\n[options]", "options", "k", "v"), "a = 1\n[options]\nk = v\r\n");
    EXPECT_EQ(after("a = 1\n[options]\n", "options", "k", "v"), "a = 1\n[options]\nk = v\r\n");
}

// Many editors save the last line without a line end. Whatever setValue
// appends after it must start a line of its own, and every key of the file
// must read back afterwards: the one written with its value, the others as
// they were.
TEST_F(SetValue, UnterminatedLastLineIsEndedBeforeAppending)
{
    // Ten bytes: the mark and four UTF-16 units. The text appended in the table is 27 units, hence
    // its length of 54.
    const std::string utf16le("\xff\xfe" "q\0=\0o\0n\0", 10);
    // The missing line end is taken from the lines before, LF or CR, and is CR LF if there are
    // none. In UTF-16 it must be written as whole units, or everything after it would be shifted
    // by a byte.
    struct Case {
        const char* name;
        std::string before;
        std::string expected;
    } cases[] = {
        {"key line, no other line end", "qualitymode = on", "qualitymode = on\r\n[options]\r\nother = true\r\n"},
        {"key line after Unix lines", "[s]\nqualitymode = on", "[s]\nqualitymode = on\n[options]\r\nother = true\r\n"},
        {"key line after Mac lines", "[s]\rqualitymode = on", "[s]\rqualitymode = on\r[options]\r\nother = true\r\n"},
        {"the section's header", "qualitymode = on\r\n[options]", "qualitymode = on\r\n[options]\r\nother = true\r\n"},
        {"UTF-16 little-endian", utf16le,
         utf16le + std::string("\r\0\n\0[\0o\0p\0t\0i\0o\0n\0s\0]\0\r\0\n\0"
                               "o\0t\0h\0e\0r\0 \0=\0 \0t\0r\0u\0e\0\r\0\n\0", 54)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool result = false;
        EXPECT_EQ(after(c.before, "options", "other", "true", false, &result), c.expected);
        EXPECT_TRUE(result);
        qvxTextFile back(m_dir.file("f.ini"));
        ASSERT_TRUE(back.Open());
        std::string value;
        EXPECT_TRUE(back.getValueInSection("options", "other", false, value));
        EXPECT_EQ(value, "true");
        qvxTextFile before;
        // Parsing the old bytes supplies the expected values, so one loop serves all cases; a key
        // that a case lacks reads as "missing" on both sides.
        before.readFromBytes(c.before);
        EXPECT_EQ(back.getEncoding(), before.getEncoding());
        for (const char* key : {"qualitymode", "q"})
            EXPECT_EQ(back.getValue(key, "missing"), before.getValue(key, "missing")) << key;
    }
}

// What cannot be written so that it reads back as written is refused, and
// the file stays as it was: its encoding included.
TEST_F(SetValue, RefusesWhatWouldNotReadBack)
{
    // The literal is split before the 1 because "\01" would be read as a single octal escape.
    const std::string utf16le("\xff\xfe" "a\0=\0" "1\0", 8);
    // Key and value are judged by the line they would form: "[x" with "y]" gives "[x = y]", which
    // has the brackets of a header, and section "a=b" gives "[a=b]", which has the equals sign of
    // a key line. In a single-byte file € would be stored as a question mark.
    struct Case {
        const char* name;
        std::string before;
        std::string section, key, value;
    } cases[] = {
        // Read as single bytes (the fourth byte is missing); appending would
        // make it read as UTF-16 big-endian without a mark.
        {"zero bytes at the start", std::string("\0[\0", 3), "s", "k", "v"},
        // A new first line beginning with U+0000 makes FF FE 00 00: UTF-32.
        {"UTF-16 text starting with U+0000", utf16le, "", std::string("\0x", 2), "1"},
        {"line end in the value", "[options]\r\na = 1\r\n", "options", "k", "v\r\n[options]\r\na = 2"},
        {"line end in the key", "", "options", "k\nb", "v"},
        {"line end in the section", "", "opt\rions", "k", "v"},
        {"empty key", "", "options", "", "v"},
        {"key with white space", "[options]\r\nk = 1\r\n", "options", " k", "2"},
        {"key with '='", "[options]\r\na = 1\r\n", "options", "a = 2 #", "x"},
        {"new line reads as a header", "[options]\r\na = 1\r\n", "options", "[x", "y]"},
        // "[a = 1]" is a key line of "[a" and the header of the section k = 1
        // stands in; taking it out as an old copy would move k.
        {"key whose line is a header too", "[a = 1]\nk = 1\n[s]\nk = 2\n", "", "[a", "v"},
        {"key whose line is a header too, in a section", "[s]\n[a = 1]\nk = 1\n", "s", "[a", "v"},
        {"header reads as a key line", "", "a=b", "k", "v"},
        {"above Latin-1 in a single-byte file", "a = 1\n", "options", "k", "\xe2\x82\xac"},
        {"invalid UTF-8", "", "options", "k", "\xc3("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true, so the false expected below can only come from setValue.
        bool result = true;
        EXPECT_EQ(after(c.before, c.section, c.key, c.value, false, &result), c.before);
        EXPECT_FALSE(result);
    }
    // Keys the reader trims still read back: the value without its blanks.
    EXPECT_EQ(after("[options]\r\n", "options", "k", "  spaced  "), "[options]\r\nk =   spaced  \r\n");
}

TEST_F(SetValue, EmptySectionIsTheWholeFile)
{
    // With no section the new line becomes the first of the file. The first old "k" is removed
    // even though it stands under [s], and the second stays.
    EXPECT_EQ(after("a = 1\n[s]\nk = old\nk = older\n", "", "k", "new"),
              "k = new\r\na = 1\n[s]\nk = older\n");
}

TEST_F(SetValue, RemoveTakesTheKeyOut)
{
    bool result = false;
    EXPECT_EQ(after("[options]\r\na = 1\r\nk = v\r\n", "options", "k", "", true, &result), "[options]\r\na = 1\r\n");
    EXPECT_TRUE(result);
    // Removing a key that is not there counts as success and leaves the bytes alone, the missing
    // last line end included.
    EXPECT_EQ(after("[options]\r\na = 1", "options", "k", "", true, &result), "[options]\r\na = 1");
    EXPECT_TRUE(result);
    EXPECT_EQ(after("a = 1", "options", "k", "", true), "a = 1");   // no section is added
}

TEST_F(SetValue, FailedRewriteLeavesTheOldFileIntact)
{
    // No temporary name fits beside a name this long, whoever runs the test.
    const std::string path = m_dir.file(std::string(250, 'o'));
    const std::string before = "[options]\r\nlog = true\r\n";
    writeFile(path, before);
    qvxTextFile file(path);
    ASSERT_TRUE(file.Open());

    // Collects the log text, so the test can check that the failure is reported with the path of
    // the file.
    struct Capture : wxLog {
        std::string text;
        void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { text += msg.utf8_string(); }
    } capture;
    wxLog* previous = wxLog::SetActiveTarget(&capture);
    EXPECT_FALSE(file.setValue("options", "log", "false", false));
    // Must come before capture goes out of scope, or wxLog would keep a pointer to a destroyed
    // target.
    wxLog::SetActiveTarget(previous);

    EXPECT_EQ(readFile(path), before);
    // One entry in the folder means that the failed attempt left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.path()), {}), 1);
    EXPECT_NE(capture.text.find("can't write buffer '" + path + "' to disk."), std::string::npos) << capture.text;
}

TEST(TextFile, CreateOnlyWhenMissingAndWriteOnlyWhatWasRead)
{
    TempDir dir;
    const std::string path = dir.file("keep.ini");
    writeFile(path, "keep = me\n");
    qvxTextFile file(path);
    EXPECT_TRUE(file.Exists());
    // Create answers false for an existing file and does not empty it.
    EXPECT_FALSE(file.Create());
    EXPECT_EQ(readFile(path), "keep = me\n");
    // Never opened: writing would replace a file we have not read.
    file.AddLine("lost = no", D);
    {
        // Silences wxLog for this block, as the refused write is expected.
        wxLogNull quiet;
        EXPECT_FALSE(file.Write());
    }
    EXPECT_EQ(readFile(path), "keep = me\n");
}

TEST(TextFile, FileVanishingBetweenChecks)
{
    TempDir dir;
    const std::string path = dir.file("options.ini");
    writeFile(path, "log = true\n");
    qvxTextFile file(path);
    ASSERT_TRUE(file.Exists());
    unlink(path.c_str());
    // Open has to notice by itself that the file is gone; the earlier Exists no longer holds. The
    // object then has no lines, and look-ups give their fallback.
    EXPECT_FALSE(file.Open());
    EXPECT_EQ(file.GetLineCount(), 0u);
    EXPECT_EQ(file.getValue("log", "nan"), "nan");
    // A folder in its place does not open either.
    mkdir(path.c_str(), 0755);
    EXPECT_FALSE(file.Exists());
    EXPECT_FALSE(file.Open());
}

TEST(TextFile, DamagedAndBinaryFiles)
{
    // Each undecodable piece becomes U+FFFD, which is EF BF BD in UTF-8, and reading goes on
    // behind it. In C3 28 FF only C3 and FF are replaced, since 28 is a valid "(" of its own. The
    // line end after a lone surrogate still counts.
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<Line> lines;
    } cases[] = {
        {"UTF-16 cut in a unit", std::string("\xff\xfe\x61\x00\x62", 5), {{"a\xef\xbf\xbd", N}}},
        {"lone surrogate", std::string("\xff\xfe\x00\xd8\x0a\x00", 6), {{"\xef\xbf\xbd", U}}},
        {"UTF-32 beyond Unicode", std::string("\x00\x00\xfe\xff\x7f\xff\xff\xff", 8), {{"\xef\xbf\xbd", N}}},
        {"bad UTF-8", "\xef\xbb\xbf\xc3(\xff\n", {{"\xef\xbf\xbd(\xef\xbf\xbd", U}}},
    };
    for (const Case& c : cases) {
        qvxTextFile file;
        file.readFromBytes(c.bytes);
        EXPECT_EQ(linesOf(file), c.lines) << c.name;
    }

    // Bytes of every value read as ANSI come back byte for byte.
    std::mt19937 random(7);
    // Four plain letters come first, so the random bytes after them cannot pass for a mark or for
    // the zero pattern of UTF-16 at the start. The fixed seed gives the same bytes in each run.
    std::string binary = "abcd";
    for (int i = 0; i < 200000; ++i)
        binary += char(random() & 0xff);
    qvxTextFile file;
    file.readFromBytes(binary);
    EXPECT_EQ(file.getEncoding(), 0);
    // Works because each byte maps to one Latin-1 character and each line keeps the end it was
    // read with.
    EXPECT_EQ(file.toBytes(N), binary);
    EXPECT_EQ(file.getValue("anything", "d"), file.getValue("anything", "d"));
}

}  // namespace
