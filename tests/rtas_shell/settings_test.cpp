// The group as the ".bax" beside the shell defines it: the shipped values,
// the line ends and odd lines the reader takes, and a missing or empty
// file (a message per lookup, keys "Not found").
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <optional>

#include "tests/rtas_shell/rtasShellHarness.h"

using namespace rtasTest;

namespace {

// Checks how the settings text beside the shell becomes the plug-in group that the host sees.
// Opened writes the text, or no file at all, into a new folder and opens the shell there without a
// binary. The tests then read names, numbers and type IDs from the group, and the log to see how
// often the file was tried. A key that is not found never stops the group from being made: texts
// become "Not found" and numbers 0.
constexpr OSType TK_RT = 0x746B5254;   // 'tkRT'
// One more than TK_RT, so a type ID offset of 1 turns the first type's ID into this one.
constexpr OSType TK_RU = 0x746B5255;   // 'tkRU'

struct Opened {
    ShellFolder folder;
    qvxRtasHostDriver driver;
    // The folder is declared first, so its files are written before the driver opens the shell,
    // and they outlive the driver. The empty string means no binary.
    explicit Opened(std::optional<std::string> bax) : folder(std::string(), std::move(bax)) { EXPECT_TRUE(driver.open(folder.shell())) << driver.error(); }
    // Follows the pointer unchecked, so each test first asserts that the driver has a group.
    CEffectGroup& group() { return *driver.group(); }
};

}  // namespace

TEST(RtasShellSettings, ShippedIdentityAndTypes)
{
    Opened o(shippedBax());
    ASSERT_NE(o.driver.group(), nullptr);
    CEffectGroup& g = o.group();
    EXPECT_EQ(g.manufacturerID(), 1416588406u);   // 'Tolv'
    EXPECT_EQ(g.manufacturerID(), qvxRtasFourCC("Tolv"));
    EXPECT_EQ(g.manufacturerNames(), "Tolvik Electronics");
    // The numbered keys DefinePlugInNames0 to 2 are joined in order with a line feed between them.
    EXPECT_EQ(g.plugInNames(), "Corvane Trion\nCorvane\nCvn");
    EXPECT_EQ(g.version(), 1);
    EXPECT_EQ(g.gestalts(), std::vector<int32_t>{14});
    ASSERT_EQ(g.numEffectTypes(), 2);
    struct Expected {
        OSType id;
        int32_t format;
        int32_t channels;
    };
    // The two types differ in ID, format and channel count only; the values checked without this
    // table are the same for both.
    const Expected expected[] = {{TK_RT, 0, 1}, {TK_RU, 1, 2}};
    for (int i = 0; i < 2; ++i) {
        const CEffectTypeRTAS& t = *g.effectType(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(t.typeID(), expected[i].id);
        EXPECT_EQ(t.productID(), 1131827828u);   // 'CvRt'
        EXPECT_EQ(t.productID(), qvxRtasFourCC("CvRt"));
        EXPECT_EQ(t.typeNames(), "Corvane Trion\nCorvane");
        EXPECT_EQ(t.generalProperty(), 6);
        EXPECT_EQ(t.gestalts(), (std::vector<int32_t>{8, 48, 30}));
        EXPECT_EQ(t.inputFormat(), expected[i].format);
        EXPECT_EQ(t.outputFormat(), expected[i].format);
        EXPECT_EQ(t.thirdFormat(), 0);
        EXPECT_EQ(t.channels(), expected[i].channels);
        EXPECT_EQ(t.pageTableName(), "MonoPageTables");
    }
}

TEST(RtasShellSettings, LinesAsTheReaderTakesThem)
{
    // One settings text and the check to run on the group made from it.
    struct Case {
        const char* name;
        std::string bax;
        std::function<void(CEffectGroup&)> check;
    };
    // The text with a NUL is given its length, 45, because a plain literal would end at the NUL:
    // 22 bytes for each line and one between them.
    const Case cases[] = {
        {"CR, LF, CRLF, LFCR, last line unended",
         "DefinePlugInNames0=A\rDefinePlugInNames1=B\nDefinePlugInNames2=C\r\nDefineTypeNames0=D\n\rDefineTypeNames1=E",
         [](CEffectGroup& g) {
             // CR alone, LF alone and CRLF each end a record, and no CR or LF is left in a name.
             EXPECT_EQ(g.plugInNames(), "A\nB\nC");
             // LFCR ends a line as well, and the last line counts without any line end.
             EXPECT_EQ(g.effectType(0)->typeNames(), "D\nE");
         }},
        {"empty lines between records change nothing",
         "DefinePlugInNames0=A\r\r\n\n\nDefinePlugInNames1=B\n\nDefinePlugInNames2=C\n",
         [](CEffectGroup& g) { EXPECT_EQ(g.plugInNames(), "A\nB\nC"); }},
        {"key=value=more: the key runs to the last equals sign",
         "DefinePlugInNames0=value=more\nDefinePlugInNames1=B\nDefinePlugInNames2=C\n",
         [](CEffectGroup& g) { EXPECT_EQ(g.plugInNames(), "Not found\nB\nC"); }},
        {"spaces around the equals sign stay in the key and value",
         "iProductID = 5\nDefineManufacturerNames= Tolvik \n",
         [](CEffectGroup& g) {
             // The key in this text is "iProductID " with its space, so the lookup of "iProductID"
             // finds nothing and gives 0.
             EXPECT_EQ(g.effectType(0)->productID(), 0u);
             EXPECT_EQ(g.manufacturerNames(), " Tolvik ");
         }},
        {"duplicates: the first wins", "DefinePlugInVersion=3\nDefinePlugInVersion=4\n",
         [](CEffectGroup& g) { EXPECT_EQ(g.version(), 3); }},
        {"leading number of a value; empty value and none are 0",
         "DefinePlugInVersion=12abc\nDefineManufacturerID=\niProductID=  77x\niPluginCategory=abc\n",
         [](CEffectGroup& g) {
             // Digits are read up to the first other character: 12abc gives 12.
             EXPECT_EQ(g.version(), 12);
             EXPECT_EQ(g.manufacturerID(), 0u);
             // Spaces before the number are skipped and the x after it is ignored, giving 77.
             EXPECT_EQ(g.effectType(0)->productID(), 77u);
             EXPECT_EQ(g.effectType(1)->category(), 0);
         }},
        {"keys are case-sensitive", "defineplugInVersion=5\n", [](CEffectGroup& g) { EXPECT_EQ(g.version(), 0); }},
        {"offset 0", "iTypeIDOffset=0\n",
         [](CEffectGroup& g) {
             EXPECT_EQ(g.effectType(0)->typeID(), TK_RT);
             EXPECT_EQ(g.effectType(1)->typeID(), TK_RU);
         }},
        {"offset 1: added as 32-bit numbers", "iTypeIDOffset=1\n",
         [](CEffectGroup& g) {
             // 0x746B5254 + 1 is 0x746B5255. The offset is added to the number, not to a character
             // of the code.
             EXPECT_EQ(g.effectType(0)->typeID(), TK_RU);
             EXPECT_EQ(g.effectType(1)->typeID(), 0x746B5256u);
         }},
        {"a NUL ends the text", std::string("DefinePlugInVersion=9\n\0DefinePlugInVersion=8\n", 45),
         [](CEffectGroup& g) { EXPECT_EQ(g.version(), 9); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder and copy of the shell, so no settings carry over from the
        // case before.
        Opened o(c.bax);
        ASSERT_NE(o.driver.group(), nullptr);
        // The number of types does not depend on the text, and the checks index types 0 and 1
        // without testing.
        ASSERT_EQ(o.group().numEffectTypes(), 2);
        c.check(o.group());
    }
}

TEST(RtasShellSettings, MissingFileIsReportedAtEveryLookup)
{
    Opened o(std::nullopt);
    ASSERT_NE(o.driver.group(), nullptr);
    EXPECT_EQ(o.group().plugInNames(), "Not found\nNot found\nNot found");
    EXPECT_EQ(o.group().manufacturerNames(), "Not found");
    EXPECT_EQ(o.group().effectType(0)->typeNames(), "Not found\nNot found");
    EXPECT_EQ(o.group().manufacturerID(), 0u);
    // The base ID does not come from the file: with no offset to read, the first type keeps TK_RT.
    EXPECT_EQ(o.group().effectType(0)->typeID(), TK_RT);
    const std::string log = o.folder.log();
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the log begins with the line.
    EXPECT_EQ(log.rfind("Creating log file\n", 0), 0u) << log;
    // Once while the paths are built, once for each of the eleven lookups.
    EXPECT_EQ(qvxTest::occurrences(log, "Tolvik message: Could not open config file: " + o.folder.shell() + ".bax\n"),
              12u)
        << log;
}

// A FIFO at the settings' place is refused as a missing file is: a host
// scanning its plug-ins never waits on it.
TEST(RtasShellSettings, AFifoAtTheSettingsIsNeverWaitedOn)
{
    // No settings file is written, which leaves its path free for mkfifo().
    ShellFolder folder(std::string(), std::nullopt);
    ASSERT_EQ(mkfifo((folder.shell() + ".bax").c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer comes, so the work runs under a
    // limit. The result is 0 for the expected name, 1 for another one and 2 when no group was
    // made.
    const int settings = qvxTest::endsWithin(20000, [&] {
        qvxRtasHostDriver driver;
        if (!driver.open(folder.shell()) || !driver.group())
            return 2;
        return driver.group()->manufacturerNames() == "Not found" ? 0 : 1;
    });
    EXPECT_EQ(settings, 0) << (settings == qvxTest::kHung ? "the shell waited on the settings' FIFO" : "");
    EXPECT_NE(folder.log().find("Could not open config file"), std::string::npos) << folder.log();
}

TEST(RtasShellSettings, EmptyFileIsReadAgainSilently)
{
    // An empty text still makes a file, unlike nullopt. The braces matter: with round brackets
    // this line would declare a function.
    Opened o{std::string()};
    ASSERT_NE(o.driver.group(), nullptr);
    EXPECT_EQ(o.group().plugInNames(), "Not found\nNot found\nNot found");
    const std::string log = o.folder.log();
    EXPECT_EQ(qvxTest::occurrences(log, "Could not open config file"), 0u);
    // Twelve reads, as many as the missing file causes attempts, but without a message.
    EXPECT_EQ(qvxTest::occurrences(log, "ENTER SCOPE: fn_readIniFile\n"), 12u) << log;
}

TEST(RtasShellSettings, EveryGroupStartsTheLogAfresh)
{
    ShellFolder folder(std::string(), shippedBax());
    for (int i = 0; i < 2; ++i) {
        // Lives for one round only, so the first shell is closed before the second is opened on
        // the same folder and log.
        qvxRtasHostDriver driver;
        ASSERT_TRUE(driver.open(folder.shell())) << driver.error();
    }
    const std::string log = folder.log();
    EXPECT_EQ(log.rfind("Creating log file\n", 0), 0u);
    // Two opens but one first line: the second group replaced the log instead of adding to it.
    EXPECT_EQ(qvxTest::occurrences(log, "Creating log file"), 1u) << log;
    EXPECT_EQ(qvxTest::occurrences(log, "Tolvik message: Could not load binary " + folder.shell() + ".bin\n"), 1u)
        << log;
}
