// The preference store against files built by hand from the documented
// layout: the golden file of one integer record, and a table of the edge
// cases of keys, ranges, classes, versions, damaged files and texts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/preferences/qvxPref.h"
#include "tests/base/preferences/prefBytes.h"
#include "tests/support/qvxTestSupport.h"

using namespace qvxTestPref;

namespace {

// Reads a little-endian word from its highest byte down: 9c 06 00 00 gives 0x069c, which is 1692.
// The cast to uint8_t keeps bytes from 0x80 up from being sign-extended into the bits above them.
int32_t get32(const Bytes& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(b[at + size_t(i)]);
    return int32_t(v);
}

// Compares a saved file byte for byte with one laid out by literal offsets. Each offset is the
// 12-byte header plus the place in the record: the key at 12 + 4, the type at 12 + 1544, the class
// at 12 + 1548 and the value at 12 + 1680.
TEST(qvxPref, GoldenFileOfOneIntegerRecord)
{
    qvxTest::TempDir dir;
    const std::string path = dir.file("preferences.dat");
    {
        qvxPref store;
        store.setPath(path);
        EXPECT_TRUE(store.setInt("audio tech", 3));
        EXPECT_TRUE(store.save());
    }
    Bytes expected(1704, '\0');
    expected.replace(0, 12, Bytes("qvspref\0\x06\0\0\0", 12));
    // The size word counts the whole record, itself included: 0x069c is 1692, and 12 + 1692 makes
    // the 1704 bytes of the file.
    expected.replace(12, 4, Bytes("\x9c\x06\0\0", 4));
    putAscii(expected, 16, "audio tech");
    expected[1556] = 1;
    expected[1560] = 1;
    // Value 3, then the range a plain setInt gives a new record: 00 00 00 80 is INT32_MIN and ff
    // ff ff 7f is INT32_MAX, so nothing is clamped.
    expected.replace(1692, 12, Bytes("\x03\0\0\0\0\0\0\x80\xff\xff\xff\x7f", 12));
    const Bytes written = qvxTest::readFile(path);
    // Must hold before the loop below, which indexes both strings up to the expected size.
    ASSERT_EQ(written.size(), 1704u);
    // Checks the big-endian text units against a literal, so an error in putAscii could not hide
    // the same error in the store.
    EXPECT_EQ(written.substr(16, 8), Bytes("\0\0\0a\0\0\0u", 8));
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(uint8_t(written[i]), uint8_t(expected[i])) << "byte " << i;
}

// One case of the table: a folder of its own and the file's path in it.
struct Case {
    const char* name;
    std::function<void(const std::string& dir, const std::string& path)> run;
};

// Builds the table as lambdas that get an empty folder and a file path in it. A store given a path
// in its constructor loads at once, and a store saves when it is destroyed. That is why many cases
// keep the store in an inner block and look at the file only after the block has closed.
std::vector<Case> edgeCases()
{
    return {
        {"an empty path touches no disk",
         [](const std::string& dir, const std::string&) {
             // The working folder moves to the empty test folder, so a file written under a
             // relative name would show up there. It moves back only after the store is gone,
             // which puts the save at destruction under the same check.
             const std::filesystem::path before = std::filesystem::current_path();
             std::filesystem::current_path(dir);
             {
                 qvxPref store;
                 EXPECT_TRUE(store.setInt("audio tech", 3));
                 EXPECT_FALSE(store.load());
                 EXPECT_EQ(store.getInt("audio tech", 0), 3);   // the failed load kept it
                 EXPECT_FALSE(store.save());
             }
             std::filesystem::current_path(before);
             EXPECT_TRUE(std::filesystem::is_empty(dir));
         }},
        {"no file: false, every reader gets its fallback",
         [](const std::string&, const std::string& path) {
             qvxPref store(path);
             EXPECT_FALSE(store.load());
             EXPECT_EQ(store.getString("audio configuration md5", "none"), "none");
         }},
        {"getInt on a missing key makes no record",
         [](const std::string&, const std::string& path) {
             {
                 qvxPref store;
                 store.setPath(path);
                 // The fallback is returned without being stored: the file saved at the end of the
                 // block is the bare 12-byte header.
                 EXPECT_EQ(store.getInt("audio samplerate", 44100), 44100);
                 EXPECT_EQ(store.getString("audio configuration md5", ""), "");
             }
             EXPECT_EQ(qvxTest::readFile(path), header());
         }},
        {"a file record 0..10 set to 20 holds 10",
         [](const std::string&, const std::string& path) {
             // The range comes from the file and setInt clamps to it while still answering true:
             // 20 is stored as 10 and -3 as 0.
             qvxTest::writeFile(path, header() + intRecord("gain", 5, 0, 10));
             {
                 qvxPref store(path);
                 EXPECT_TRUE(store.setInt("gain", 20));
                 EXPECT_EQ(store.getInt("gain", -1), 10);
                 EXPECT_TRUE(store.setInt("gain", -3));
                 EXPECT_EQ(store.getInt("gain", -1), 0);
             }
             EXPECT_EQ(get32(qvxTest::readFile(path), 12 + 1680), 0);
         }},
        {"min above max: below min gives min, above max gives max",
         [](const std::string&, const std::string& path) {
             // Here min is 10 and max is 0. The value 5 violates both bounds and gives 10, so min
             // is tested first and its result is not checked against max again. The value 20 is
             // not below 10, but is above 0, and gives 0.
             qvxTest::writeFile(path, header() + intRecord("a", 5, 10, 0) + intRecord("b", 20, 10, 0));
             qvxPref store(path);
             EXPECT_EQ(store.getInt("a", -1), 10);
             EXPECT_EQ(store.getInt("b", -1), 0);
         }},
        {"defineInt on an existing key answers false, keeps the value in the new range",
         [](const std::string&, const std::string& path) {
             {
                 qvxPref store(path);
                 EXPECT_TRUE(store.defineInt("level", "Level", "old", 70, 1, 0, 100, 1, "dB"));
                 // Redefining replaces label, text, range, class and unit but not the value: the 5
                 // passed here is ignored, and the 70 already held is clamped to the new maximum
                 // of 50.
                 EXPECT_FALSE(store.defineInt("level", "New label", "new text", 5, 9, 0, 50, 2, "%"));
                 EXPECT_EQ(store.getInt("level", -1), 50);
                 EXPECT_TRUE(store.defineString("name", "", "", "first", 0, 1, ""));
                 EXPECT_FALSE(store.defineString("name", "Name", "", "second", 0, 1, ""));
                 EXPECT_EQ(store.getString("name", ""), "first");
             }
             Bytes expected = intRecord("level", 50, 0, 50, 2);
             putAscii(expected, 260, "New label");
             putAscii(expected, 516, "new text");
             put32(expected, 1540, 9);
             putAscii(expected, 1552, "%");
             // Cuts out the first record only, since the record of "name" follows it in the file.
             EXPECT_EQ(qvxTest::readFile(path).substr(12, 1692), expected);
         }},
        {"case and a trailing blank differ",
         [](const std::string&, const std::string& path) {
             qvxPref store(path);
             store.setInt("Audio tech", 8);
             EXPECT_EQ(store.getInt("audio tech", -1), -1);
             EXPECT_EQ(store.getInt("Audio tech ", -1), -1);
             EXPECT_EQ(store.getInt("Audio tech", -1), 8);
         }},
        {"a 64-character key appends each time",
         [](const std::string&, const std::string& path) {
             // The key field is 256 bytes, from offset 4 to 260, which is 63 characters and a
             // closing zero. A 64-character key is stored cut to 63, so looking it up in full
             // finds nothing and each setInt adds another record. The 63-character form finds the
             // first of them, with the value 1.
             const std::string key(64, 'k');
             {
                 qvxPref store(path);
                 store.setInt(key, 1);
                 store.setInt(key, 2);
                 EXPECT_EQ(store.getInt(key, -1), -1);
                 EXPECT_EQ(store.getInt(key.substr(0, 63), -1), 1);
             }
             EXPECT_EQ(qvxTest::readFile(path).size(), 12u + 2 * 1692);
         }},
        {"600 characters read back as 511",
         [](const std::string&, const std::string& path) {
             // The value field runs from 1680 to 3728, so 2048 bytes hold 512 units, the last of
             // them the closing zero. The cut happens in setString, not at the save: the same
             // store already reads back 511 characters.
             std::string text;
             for (int i = 0; i < 600; ++i)
                 text += char('a' + i % 26);
             {
                 qvxPref store(path);
                 store.setString("long", text);
                 EXPECT_EQ(store.getString("long", ""), text.substr(0, 511));
             }
             qvxPref again(path);
             EXPECT_EQ(again.getString("long", ""), text.substr(0, 511));
         }},
        {"class 6 is dropped at load and never written",
         [](const std::string&, const std::string& path) {
             // The class 6 record stands between two ordinary ones to show that dropping it does
             // not stop the reading.
             qvxTest::writeFile(path, header() + intRecord("a", 1) + intRecord("memory", 2, INT32_MIN, INT32_MAX, 6) +
                                          stringRecord("b", "x"));
             {
                 qvxPref store(path);
                 EXPECT_EQ(store.getInt("memory", -1), -1);
                 EXPECT_EQ(store.getInt("a", -1), 1);
                 EXPECT_EQ(store.getString("b", ""), "x");
                 // A class 6 record defined at run time can be read as long as the store lives,
                 // and is left out when the store saves.
                 EXPECT_TRUE(store.defineInt("session", "", "", 4, 0, 0, 9, 6, ""));
                 EXPECT_EQ(store.getInt("session", -1), 4);
             }
             EXPECT_EQ(qvxTest::readFile(path), header() + intRecord("a", 1) + stringRecord("b", "x"));
         }},
        {"version 5: empty, false, the next save writes 6",
         [](const std::string&, const std::string& path) {
             qvxTest::writeFile(path, header(5) + intRecord("a", 1));
             {
                 qvxPref store(path);
                 EXPECT_EQ(store.getInt("a", -1), -1);
                 // The refused load leaves the store usable. What is set afterwards is saved under
                 // a version 6 header, and the old record "a" is not carried over.
                 store.setInt("b", 2);
                 EXPECT_FALSE(store.load());
                 EXPECT_EQ(store.getInt("b", -1), 2);   // records held stay
             }
             EXPECT_EQ(qvxTest::readFile(path), header(6) + intRecord("b", 2));
         }},
        {"a foreign header is refused the same way",
         [](const std::string&, const std::string& path) {
             Bytes b = header() + intRecord("a", 1);
             b[0] = 'Q';
             qvxTest::writeFile(path, b);
             qvxPref store;
             store.setPath(path);
             EXPECT_FALSE(store.load());
             // Seven bytes are less than the 12-byte header, so the load must fail on length
             // although the letters match.
             qvxTest::writeFile(path, Bytes("qvspref", 7));
             EXPECT_FALSE(store.load());
         }},
        {"a cut last record keeps the rest",
         [](const std::string&, const std::string& path) {
             const Bytes whole = header() + intRecord("a", 1) + stringRecord("b", "x");
             // Cutting 1 byte leaves a record one byte short, 3724 leaves only its size word, 3726
             // half of that word, and 3728 removes the record completely. The load answers true
             // each time, because "a" was read.
             for (size_t cut : {size_t(1), size_t(3728 - 4), size_t(3728 - 2), size_t(3728)}) {
                 qvxTest::writeFile(path, whole.substr(0, whole.size() - cut));
                 qvxPref store;
                 store.setPath(path);
                 EXPECT_TRUE(store.load()) << cut;
                 EXPECT_EQ(store.getInt("a", -1), 1) << cut;
                 EXPECT_EQ(store.getString("b", "gone"), "gone") << cut;
             }
         }},
        {"a size word out of range ends the reading, earlier records stay",
         [](const std::string&, const std::string& path) {
             // A size of 1691 is one byte less than an integer record; the negative ones would be
             // huge if taken as unsigned. Without a usable size the start of the next record is
             // unknown, so "c" is not reached although it is intact.
             for (int32_t size : {0, 4, 1691, 65537, INT32_MAX, -1, INT32_MIN}) {
                 Bytes bad = intRecord("bad", 3);
                 put32(bad, 0, size);
                 qvxTest::writeFile(path, header() + intRecord("a", 1) + bad + intRecord("c", 4));
                 qvxPref store;
                 store.setPath(path);
                 EXPECT_TRUE(store.load()) << size;
                 EXPECT_EQ(store.getInt("a", -1), 1) << size;
                 EXPECT_EQ(store.getInt("bad", -1), -1) << size;
                 EXPECT_EQ(store.getInt("c", -1), -1) << size;
             }
         }},
        {"a string record below its size is skipped, the next one read",
         [](const std::string&, const std::string& path) {
             // A size of 2000 is enough for an integer record but not for the 3728 bytes of a
             // string record. The size itself is usable, so the reader can step over the record
             // and find "c".
             Bytes shortString = stringRecord("s", "x").substr(0, 2000);
             put32(shortString, 0, 2000);
             qvxTest::writeFile(path, header() + shortString + intRecord("c", 4));
             qvxPref store(path);
             EXPECT_EQ(store.getString("s", "skipped"), "skipped");
             EXPECT_EQ(store.getInt("c", -1), 4);
         }},
        {"unknown types, longer records and duplicates are written back as read",
         [](const std::string&, const std::string& path) {
             Bytes longer = intRecord("long", 7) + Bytes(100, 'z');
             // The size word has to grow with the 100 extra bytes, 1692 + 100 = 1792, or the
             // reader would look for the next record inside the padding.
             put32(longer, 0, 1792);
             const Bytes file = header() + intRecord("d", 1) + intRecord("odd", 1, 0, 0, 1, 9) + longer +
                                intRecord("d", 2);
             qvxTest::writeFile(path, file);
             {
                 qvxPref store(path);
                 // Of two records with the same key the first one answers.
                 EXPECT_EQ(store.getInt("d", -1), 1);
                 EXPECT_EQ(store.getInt("odd", -1), -1);
                 EXPECT_EQ(store.getInt("long", -1), 7);
             }
             EXPECT_EQ(qvxTest::readFile(path), file);
             {
                 qvxPref store(path);
                 // The setter changes the first duplicate as well; the second, the last record of
                 // the file, keeps its 2.
                 store.setInt("d", 5);
             }
             const Bytes saved = qvxTest::readFile(path);
             EXPECT_EQ(get32(saved, 12 + 1680), 5);
             EXPECT_EQ(get32(saved, saved.size() - 1692 + 1680), 2);
         }},
        {"a key of the other type: the getter falls back, the setter appends",
         [](const std::string&, const std::string& path) {
             qvxTest::writeFile(path, header() + stringRecord("k", "text"));
             {
                 qvxPref store(path);
                 EXPECT_EQ(store.getInt("k", -1), -1);
                 // Type and key together identify a record, so the integer is added beside the
                 // string and each getter finds its own. The file grows to 12 + 3728 + 1692 = 5432
                 // bytes.
                 EXPECT_TRUE(store.setInt("k", 3));
                 EXPECT_EQ(store.getInt("k", -1), 3);
                 EXPECT_EQ(store.getString("k", ""), "text");
             }
             EXPECT_EQ(qvxTest::readFile(path).size(), 12u + 3728 + 1692);
         }},
        {"non-ASCII text round-trips",
         [](const std::string&, const std::string& path) {
             const std::string key = "Gerät ♪ 鍵";
             // Mixes UTF-8 sequences of different lengths; f0 9f 8e b8 is U+1F3B8, which does not
             // fit into 16 bits.
             const std::string value = "Grüße \xf0\x9f\x8e\xb8 Ωmega";
             {
                 qvxPref store(path);
                 store.setString(key, value);
             }
             qvxPref again(path);
             EXPECT_EQ(again.getString(key, ""), value);
             // UTF-32BE: the guitar is one 4-byte unit, not a surrogate pair.
             EXPECT_NE(qvxTest::readFile(path).find(Bytes("\0\x01\xf3\xb8", 4)), std::string::npos);
         }},
        {"a save that cannot write keeps the records",
         [](const std::string& dir, const std::string&) {
             qvxPref store;
             store.setPath(dir + "/missing/preferences.dat");
             store.setInt("a", 1);
             EXPECT_FALSE(store.save());
             EXPECT_EQ(store.getInt("a", -1), 1);
             // Clearing the path keeps the destructor from trying the impossible save once more.
             store.setPath("");
         }},
    };
}

TEST(qvxPref, EdgeCases)
{
    for (const Case& c : edgeCases()) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no file left by one case can be loaded by the next.
        qvxTest::TempDir dir;
        c.run(dir.path(), dir.file("preferences.dat"));
    }
}

}  // namespace
