// How skin properties read: numbers as the C library reads them in the "C"
// locale, whatever the process's locale is.
#include "widgets/controls/qvxSkinXmlHandler.h"
#include "tests/support/qvxTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

TEST(SkinXmlHandler, NumbersReadAsTheCLibraryReadsThemInTheCLocale)
{
    struct Case {
        const char* text;
        float want;
    } cases[] = {
        {"0.5", 0.5f},   {" 0.25", 0.25f}, {"+2", 2.0f},     {"-1.5e1", -15.0f}, {"3dB", 3.0f},
        {"1.5.6", 1.5f}, {"abc", 0.0f},    {"", 0.0f},       {"-", 0.0f},        {"nan", 0.0f},
        {"inf", 0.0f},   {"1e40", 3.0e38f}, {"-1e400", -3.0e38f}, {".5", 0.5f},  {"0,5", 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qvxSkinXmlHandler::parseNumber(c.text), c.want) << '"' << c.text << '"';
    struct Whole {
        const char* text;
        long want;
    } wholes[] = {{"12", 12}, {" -3", -3}, {"7x", 7}, {"x7", 0}, {"", 0}, {"99999999999999999999", 0}};
    for (const Whole& c : wholes)
        EXPECT_EQ(qvxSkinXmlHandler::parseInteger(c.text), c.want) << '"' << c.text << '"';
}

TEST(SkinXmlHandler, AGermanNumericLocaleChangesNothing)
{
    // A locale of our own making, so the test needs no installed locales.
    qvxTest::TempDir dir;
    const std::string out = qvxTest::run("localedef -i de_DE -f UTF-8 " + dir.file("de_DE.UTF-8") + " 2>&1");
    setenv("LOCPATH", dir.path().c_str(), 1);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "could not build a de_DE locale: " << out;
    EXPECT_EQ(std::atof("0.5"), 0.0);   // the locale is in force: a comma separates decimals
    EXPECT_EQ(qvxSkinXmlHandler::parseNumber("0.5"), 0.5f);
    EXPECT_EQ(qvxSkinXmlHandler::parseNumber("0,5"), 0.0f);
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
}

TEST(SkinXmlHandler, TextsKeepATrailingBackslash)
{
    EXPECT_EQ(qvxSkinXmlHandler::unescape("skins\\amp\\"), "skins\\amp\\");
    EXPECT_EQ(qvxSkinXmlHandler::unescape("a\\nb\\tc\\\\d\\q"), "a\nb\tc\\d\\q");
}
