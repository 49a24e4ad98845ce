/*
 * Checks the registry kept in ini-style files, where a section is a key and each name=value line a
 * value. The tests go from the order of the files searched, through lookups across several files,
 * to the matching rules and damaged input within one file. readValue walks the search path, which
 * depends on environment variables, so the tests that use it set those first; readValueFromFile
 * takes its file directly and needs no such setup.
 */
#include "platform/qvxRegistry.h"

#include "tests/support/qvxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {

using qvxTest::TempDir;
using qvxTest::writeFile;

const char kKey[] = "SOFTWARE\\Tolvik Electronics\\Corvane Trion";

std::string exeFolder()
{
    char buf[4096];
    // readlink writes no terminating zero, so the string is built from the returned count; a
    // failure (-1) gives an empty path.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string path(buf, n > 0 ? size_t(n) : 0);
    return path.substr(0, path.find_last_of('/'));
}

TEST(Registry, SearchesEnvironmentModuleUserAndSystemFilesInOrder)
{
    // setenv changes the whole process, so the values outlast this test; the next one sets both
    // variables again for itself.
    setenv("QVX_REGISTRY", "/x/reg.ini", 1);
    setenv("XDG_CONFIG_HOME", "/y", 1);
    std::vector<std::string> expected = {"/x/reg.ini", exeFolder() + "/registry.ini", "/y/qvx-registry.ini",
                                         "/etc/qvx-registry.ini"};
    EXPECT_EQ(qvxRegistry::searchPath(), expected);

    // Without XDG_CONFIG_HOME the user's file is looked for under $HOME/.config. Without
    // QVX_REGISTRY the list is one entry shorter rather than starting with an empty path.
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/someone", 1);
    unsetenv("QVX_REGISTRY");
    expected = {exeFolder() + "/registry.ini", "/home/someone/.config/qvx-registry.ini", "/etc/qvx-registry.ini"};
    EXPECT_EQ(qvxRegistry::searchPath(), expected);
}

TEST(Registry, FirstFileHoldingTheValueWins)
{
    TempDir dir;
    // Both files hold InstallationDir under the same key, so the value read tells which file
    // answered.
    writeFile(dir.file("env.ini"), std::string("[") + kKey + "]\nInstallationDir=/from/env\n");
    mkdir(dir.file("xdg").c_str(), 0755);
    writeFile(dir.file("xdg/qvx-registry.ini"),
              std::string("[") + kKey + "]\nInstallationDir=/from/xdg\n[SOFTWARE\\Only\\User]\nValue=user\n");
    setenv("QVX_REGISTRY", dir.file("env.ini").c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.file("xdg").c_str(), 1);

    std::string value;
    ASSERT_TRUE(qvxRegistry::readValue(kKey, "InstallationDir", value));
    EXPECT_EQ(value, "/from/env");
    // A value only the user's file holds is still found there.
    ASSERT_TRUE(qvxRegistry::readValue("SOFTWARE\\Only\\User", "Value", value));
    EXPECT_EQ(value, "user");
    EXPECT_FALSE(qvxRegistry::readValue("SOFTWARE\\Nobody", "Value", value));
}

TEST(Registry, KeysCompareLikeTheRegistry)
{
    TempDir dir;
    const std::string file = dir.file("r.ini");
    // Differs from the queries in letter case, the backslash ending the section, the CRLF line
    // ends and the blanks around name and value. Blanks at the ends of the value are dropped, the
    // one inside "/opt/with space/" stays.
    writeFile(file, "; comment\n[software\\tolvik electronics\\CORVANE TRION\\]\r\n"
                    "  installationdir =  /opt/with space/  \r\nOther=1\n");
    std::string value;
    struct Case {
        const char* key;
        const char* name;
    } cases[] = {
        {kKey, "InstallationDir"},
        {"SOFTWARE/Tolvik Electronics/Corvane Trion", "INSTALLATIONDIR"},
        {"\\SOFTWARE\\Tolvik Electronics\\Corvane Trion\\", "installationDir"},
    };
    for (const Case& c : cases) {
        // Cleared so that the previous case's result cannot pass for this one's.
        value.clear();
        EXPECT_TRUE(qvxRegistry::readValueFromFile(file, c.key, c.name, value)) << c.key;
        EXPECT_EQ(value, "/opt/with space/") << c.key;
    }
    // Neither a parent key nor the first part of a value name counts as a match.
    EXPECT_FALSE(qvxRegistry::readValueFromFile(file, "SOFTWARE\\Tolvik Electronics", "InstallationDir", value));
    EXPECT_FALSE(qvxRegistry::readValueFromFile(file, kKey, "Installation", value));
}

TEST(Registry, BadFilesGiveNoValueAndNoCrash)
{
    TempDir dir;
    std::string value;
    struct Case {
        const char* name;
        // A std::string rather than a char pointer, because some cases contain zero bytes.
        std::string bytes;
        bool found;
        const char* value;
    } cases[] = {
        {"truncated header", std::string("[SOFTWARE\\Tolvik Electronics\\Corv"), false, ""},
        {"truncated value", std::string("[") + kKey + "]\nInstallationDir=/opt/x", true, "/opt/x"},
        {"value before any section", "InstallationDir=/opt/x\n", false, ""},
        {"NUL inside the value", std::string("[") + kKey + "]\nInstallationDir=/opt/a" + std::string(1, '\0') +
                                     "/../../etc\n", true, "/opt/a"},
        {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0[\xff\xfe=\n\n\r]\0=\0", 22), false, ""},
    };
    for (const Case& c : cases) {
        writeFile(dir.file("bad.ini"), c.bytes);
        value.clear();
        EXPECT_EQ(qvxRegistry::readValueFromFile(dir.file("bad.ini"), kKey, "InstallationDir", value), c.found)
            << c.name;
        // For the cases not found this also shows that value is left empty.
        EXPECT_EQ(value, c.value) << c.name;
    }
    // A folder, a missing file and a file too big to be a registry file.
    EXPECT_FALSE(qvxRegistry::readValueFromFile(dir.path(), kKey, "InstallationDir", value));
    EXPECT_FALSE(qvxRegistry::readValueFromFile(dir.file("missing"), kKey, "InstallationDir", value));
    // The section and value at the top are well formed, so only the 2,097,152 blanks after them
    // can cause the refusal.
    writeFile(dir.file("big.ini"), std::string("[") + kKey + "]\nInstallationDir=/x\n" + std::string(2 << 20, ' '));
    EXPECT_FALSE(qvxRegistry::readValueFromFile(dir.file("big.ini"), kKey, "InstallationDir", value));
}

}  // namespace
