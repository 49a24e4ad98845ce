// A real host: Debian's Ardour, headless (its Lua session tool on the Dummy
// backend), scans the plug-in with its own VST scanner, selects a program
// that the engine stored with output level -6 dB, measures the gain, saves
// the session, loads it again and measures again (tests/CorvaneVst/ardour).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/CorvaneVst/engineStore.h"

using namespace vstTest;

TEST(CorvaneVstInArdour, ProgramGainSurvivesSaveAndReload)
{
#ifdef QVX_SANITIZED
    GTEST_SKIP() << "a sanitized library does not load into Ardour";
#endif
    ASSERT_TRUE(qvxTest::fileExists("/usr/bin/ardour7-lua")) << "scripts/setup installs ardour";
    PluginCopy copy;
    storeBank(copy, {{1, "Quiet", -6.0f}, {2, "Unity", 0.0f}});

    // Ardour's own folders inside the test's; our Lua DSP scripts where it looks.
    const std::string scripts = copy.file("config/ardour7/scripts");
    std::filesystem::create_directories(scripts);
    for (const char* s : {"cvx_sine.lua", "cvx_meter.lua"})
        std::filesystem::copy_file(std::string(QVX_SOURCE_DIR "/tests/CorvaneVst/ardour/") + s,
                                   scripts + "/" + s);
    const std::string env = "export HOME='" + copy.file("home") + "' XDG_CONFIG_HOME='" + copy.file("config") +
                            "' XDG_CACHE_HOME='" + copy.file("cache") + "' LXVST_PATH='" + std::filesystem::path(copy.library()).parent_path().string() + "'; ";
    // Ardour takes a cached scan only when the cache is newer than the
    // library; a copy made this second is not, so it is dated back.
    const std::string scan = qvxTest::run(env + "touch -d '1 minute ago' '" + copy.library() +
                                          "' && LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -q -f '" +
                                          copy.library() + "' 2>&1; echo rc=$?");
    ASSERT_NE(scan.find("rc=0"), std::string::npos) << scan;

    const std::string out = qvxTest::run(env + "timeout 60 ardour7-lua '" QVX_SOURCE_DIR
                                               "/tests/CorvaneVst/ardour/rack_session.lua' '" +
                                         copy.file("session") + "' rack Quiet 2>&1 >/dev/null; echo rc=$?");
    const size_t at = out.find("\ngain ");
    ASSERT_NE(at, std::string::npos) << out;
    std::istringstream line(out.substr(at + 6));
    double before = 0, after = 0;
    line >> before >> after;
    const double expected = std::exp(-6.0 / 8.656);
    EXPECT_NEAR(before, expected, 1e-5) << out;
    EXPECT_NEAR(after, expected, 1e-5) << out;
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
}
