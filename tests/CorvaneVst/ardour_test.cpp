// A real host: Debian's Ardour, headless (its Lua session tool on the Dummy
// backend), scans the plug-in with its own VST scanner, selects a program
// that the engine stored with output level -6 dB, measures the gain, saves
// the session, loads it again and measures again; plays program changes,
// a load of Ardour's own preset beside one, delay repeats and a click beside
// a delayed bus (tests/CorvaneVst/ardour).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/CorvaneVst/engineStore.h"
#include "tests/support/qvxProgramHole.h"

using namespace vstTest;

namespace {

// Ardour's folders inside the copy's, our Lua DSP scripts where it looks,
// and the plug-in scanned; then the Lua session script with its arguments
// (after the session folder, one per run), its standard error and
// "rc=<status>".
std::string runInArdour(const PluginCopy& copy, const std::string& script, const std::string& arguments,
                        const std::string& session = "session")
{
    const std::string scripts = copy.file("config/ardour7/scripts");
    std::filesystem::create_directories(scripts);
    for (const char* s : {"cvx_sine.lua", "cvx_meter.lua", "cvx_program.lua", "cvx_click.lua", "cvx_record.lua",
                          "cvx_capture.lua", "cvx_windows.lua", "cvx_transition.lua"})
        std::filesystem::copy_file(std::string(QVX_SOURCE_DIR "/tests/CorvaneVst/ardour/") + s, scripts + "/" + s,
                                   std::filesystem::copy_options::overwrite_existing);
    const std::string env = "export HOME='" + copy.file("home") + "' XDG_CONFIG_HOME='" + copy.file("config") +
                            "' XDG_CACHE_HOME='" + copy.file("cache") + "' LXVST_PATH='" +
                            std::filesystem::path(copy.library()).parent_path().string() + "'; ";
    // Ardour takes a cached scan only when the cache is newer than the
    // library; a copy made this second is not, so it is dated back.
    const std::string scan = qvxTest::run(env + "touch -d '1 minute ago' '" + copy.library() +
                                          "' && LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -q -f '" +
                                          copy.library() + "' 2>&1; echo rc=$?");
    if (scan.find("rc=0") == std::string::npos)
        return "scan failed: " + scan;
    const auto play = [&](const std::string& folder) {
        return qvxTest::run(env + "timeout 90 ardour7-lua '" QVX_SOURCE_DIR "/tests/CorvaneVst/ardour/" + script +
                            "' '" + copy.file(folder) + "' " + arguments + " 2>&1 >/dev/null; echo rc=$?");
    };
    const std::string out = play(session);
    // Now and then Ardour ends by a signal of its own while it sets up a
    // bus and its processors, before the plug-in is made: its process graph
    // walks a node's list as the bus changes it (seen in a core dump, about
    // once in 150 sessions). Such a run says nothing about the plug-in, so
    // it plays once more in a new session; a run that got as far as making
    // the plug-in never does.
    const size_t rc = out.rfind("rc=");
    const bool signalled = rc != std::string::npos && std::atoi(out.c_str() + rc + 3) > 128;
    if (signalled && out.find("making the plug-in") == std::string::npos)
        return play(session + "_again");
    return out;
}

// The first sample that departs from silence by a thousandth of the
// signal's peak.
int onset(const std::vector<double>& x)
{
    double peak = 0.0;
    for (double v : x)
        peak = std::max(peak, std::fabs(v));
    for (size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > 1e-3 * peak)
            return int(i);
    return -1;
}

}  // namespace

TEST(CorvaneVstInArdour, ProgramGainSurvivesSaveAndReload)
{
#ifdef QVX_SANITIZED
    GTEST_SKIP() << "a sanitized library does not load into Ardour";
#endif
    ASSERT_TRUE(qvxTest::fileExists("/usr/bin/ardour7-lua")) << "scripts/setup installs ardour";
    PluginCopy copy;
    storeBank(copy, {{1, "Quiet", -6.0f}, {2, "Unity", 0.0f}});

    const std::string out = runInArdour(copy, "rack_session.lua", "rack Quiet");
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

// A MIDI program change reaches the plug-in from the track while the
// transport rolls: the engine's worker loads it and the sound follows.
TEST(CorvaneVstInArdour, MidiProgramChangeDuringPlayback)
{
#ifdef QVX_SANITIZED
    GTEST_SKIP() << "a sanitized library does not load into Ardour";
#endif
    ASSERT_TRUE(qvxTest::fileExists("/usr/bin/ardour7-lua")) << "scripts/setup installs ardour";
    PluginCopy copy;
    storeBank(copy, {{1, "Quiet", -6.0f}, {2, "Unity", 0.0f}});
    const std::string out = runInArdour(copy, "program_change_session.lua", "change Quiet 2");
    const size_t at = out.find("\ngains ");
    ASSERT_NE(at, std::string::npos) << out;
    std::istringstream line(out.substr(at + 7));
    double before = 0, after = 0;
    line >> before >> after;
    EXPECT_NEAR(before, std::exp(-6.0 / 8.656), 1e-5) << out;
    EXPECT_NEAR(after, 1.0, 1e-5) << out;
    EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
}

// A 300 ms delay's repeats come out the same whether Ardour runs blocks of
// 64 or of 1024 frames: the chain is not cut while its line still sounds.
TEST(CorvaneVstInArdour, DelayRepeatsAreTheSameAtAnyBufferSize)
{
#ifdef QVX_SANITIZED
    GTEST_SKIP() << "a sanitized library does not load into Ardour";
#endif
    ASSERT_TRUE(qvxTest::fileExists("/usr/bin/ardour7-lua")) << "scripts/setup installs ardour";
    PluginCopy copy;
    withEngine(copy, [](Xi_miscNativeAccess& engine) {
        engine.insertModuleLast(engine.findModuleCore("delay"));
        ASSERT_EQ(engine.getModuleCount(), 1);
        Xi_miscCoreAccess* delay = engine.findModuleByName("delay");
        delay->setParameterFloat(190, 300.0f);   // ms between taps
        delay->setParameterFloat(144, 0.0f);     // no wobble: its phase runs only with the chain
        ASSERT_EQ(engine.saveProgram("Test bank", 0, "Echo", 1), 1);
    });
    std::vector<double> windows[2];
    const int buffers[2] = {64, 1024};
    for (int k = 0; k < 2; ++k) {
        const std::string out =
            runInArdour(copy, "delay_session.lua", "echo Echo " + std::to_string(buffers[k]), "session" + std::to_string(k));
        const size_t at = out.find("\nwindows ");
        ASSERT_NE(at, std::string::npos) << out;
        std::istringstream line(out.substr(at + 9));
        for (double v; line >> v;)
            windows[k].push_back(v);
        ASSERT_EQ(windows[k].size(), 200u) << out;
    }
    // The click, then repeats at 300, 600 and 900 ms, each quieter.
    for (int repeat : {1, 2, 3}) {
        const double level = std::max(windows[0][size_t(30 * repeat)], windows[0][size_t(30 * repeat + 1)]);
        EXPECT_GT(level, 1e-4) << "repeat " << repeat;
    }
    for (size_t w = 0; w < 200; ++w)
        EXPECT_NEAR(windows[0][w], windows[1][w], 1e-5) << "window " << w;
}

// Ardour delays a bus by the latency the plug-in on the bus beside it
// reports: one click through the plug-in with a cabinet (its microphone
// stands away from the speaker) and through a bus with nothing on it meets
// at the master on the same sample. With the plug-in's latency overridden
// with 0 in Ardour, the click through the cabinet comes that much later.
// Both engines.
TEST(CorvaneVstInArdour, DelayedBusLinesUpWithAPlainOne)
{
#ifdef QVX_SANITIZED
    GTEST_SKIP() << "a sanitized library does not load into Ardour";
#endif
    ASSERT_TRUE(qvxTest::fileExists("/usr/bin/ardour7-lua")) << "scripts/setup installs ardour";
    for (bool quality : {false, true}) {
        SCOPED_TRACE(quality ? "64-bit engine" : "32-bit engine");
        PluginCopy copy(Registry::Beside, quality ? "qualitymode=true" : "");
        std::filesystem::copy(std::string(QVX_SOURCE_DIR) + "/data/speakers", copy.data() + "/speakers",
                              std::filesystem::copy_options::recursive);
        withEngine(copy, [](Xi_miscNativeAccess& engine) {
            engine.insertModuleLast(engine.findModuleCore("speaker_01"));
            ASSERT_EQ(engine.getModuleCount(), 1);
            ASSERT_EQ(engine.saveProgram("Test bank", 0, "Cabinet", 1), 1);
        });
        // Per run: the latency the plug-in reports, the one Ardour
        // compensates, and where the click through the plug-in arrives
        // against the plain one.
        int reported[2] = {}, compensated[2] = {}, late[2] = {};
        for (int k = 0; k < 2; ++k) {
            const std::string out = runInArdour(copy, "lineup_session.lua",
                                                std::string("lineup Cabinet ") + (k == 0 ? "reported" : "zero"),
                                                "session" + std::to_string(k));
            const size_t latency = out.find("\nlatency ");
            ASSERT_NE(latency, std::string::npos) << out;
            std::istringstream(out.substr(latency + 9)) >> reported[k] >> compensated[k];
            const size_t at = out.find("\ncapture ");
            ASSERT_NE(at, std::string::npos) << out;
            std::istringstream line(out.substr(at + 9));
            std::vector<double> wet(1024), dry(1024);
            for (double& v : wet)
                line >> v;
            for (double& v : dry)
                line >> v;
            ASSERT_TRUE(line) << out;
            EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
            const double dryPeak = *std::max_element(dry.begin(), dry.end());
            ASSERT_NEAR(dryPeak, 0.5, 1e-6) << "the plain bus carries one click";
            ASSERT_GT(onset(wet), -1);
            late[k] = onset(wet) - onset(dry);
        }
        EXPECT_GT(reported[0], 20);
        EXPECT_EQ(compensated[0], reported[0]);
        EXPECT_EQ(late[0], 0) << "the click through the plug-in is off the plain one";
        EXPECT_EQ(compensated[1], 0);
        EXPECT_EQ(late[1], reported[0]);
    }
}

// By hand (--gtest_also_run_disabled_tests), a measurement rather than a
// check: a MIDI program change from a light program to an amplifier's, sent
// while Ardour plays a -12 dBFS sine through the plug-in at 64 frames a
// cycle, in both engines. Prints how long after the change the output is
// more than 20 dB under the new program's steady level and from when on it
// stays within 1 dB of it (to a cycle, 1.3 ms: the level windows start at
// most one cycle before the change is sent).
TEST(CorvaneVstInArdour, DISABLED_PrintTheHoleOfAProgramChange)
{
    ASSERT_TRUE(qvxTest::fileExists("/usr/bin/ardour7-lua")) << "scripts/setup installs ardour";
    for (bool quality : {false, true}) {
        PluginCopy copy(Registry::Beside, quality ? "qualitymode=true" : "");
        withEngine(copy, [](Xi_miscNativeAccess& engine) {
            engine.insertModuleLast(engine.findModuleCore("eq8"));
            ASSERT_EQ(engine.saveProgram("Test bank", 0, "Light", 1), 1);
            engine.deleteModule(engine.findModuleByName("eq8"));
            engine.insertModuleLast(engine.findModuleCore("amp_07"));
            ASSERT_EQ(engine.saveProgram("Test bank", 0, "Lead", 2), 2);
        });
        for (int run = 0; run < 5; ++run) {
            const std::string out =
                runInArdour(copy, "program_hole_session.lua", "hole Light 2 64", "session" + std::to_string(run));
            const size_t at = out.find("\nwindows ");
            ASSERT_NE(at, std::string::npos) << out;
            std::istringstream line(out.substr(at + 9));
            std::vector<double> meanSquares;
            for (double v; line >> v;)
                meanSquares.push_back(v);
            ASSERT_EQ(meanSquares.size(), 1500u) << out;
            const qvxProgramHole hole = qvxHoleOf(meanSquares, 1000);
            std::printf("%s engine, change %d: %d ms more than 20 dB under, within 1 dB from %d ms on "
                        "(new level %.1f dBFS)\n",
                        quality ? "64-bit" : "32-bit", run + 1, hole.under, hole.within, hole.steadyDb);
        }
    }
}

namespace {

// One change as preset_hole_session.lua records it from the call on.
struct Transition {
    int zeros = 0;          // samples of exact zero
    int longestZeros = 0;   // the longest run of them
    int firstZero = -1;     // where the first came, samples after the recording starts
    double step = 0;        // the largest step between neighbouring samples in the first second
    double steadyStep = 0;  // the same once the new program is steady
    double startDb = 0;     // the first millisecond's level, the old program's
    qvxProgramHole hole;
};

// The base64 chunk of Ardour's preset of that label in its preset file's
// text; empty when there is none.
std::string chunkOf(const std::string& presets, const std::string& label)
{
    const size_t at = presets.find("label=\"" + label + "\"");
    const size_t from = presets.find('>', at);
    if (at == std::string::npos || from == std::string::npos)
        return std::string();
    return presets.substr(from + 1, presets.find('<', from) - from - 1);
}

bool readTransition(const std::string& out, const std::string& kind, Transition& t)
{
    const size_t at = out.find("\n" + kind + " ");
    if (at == std::string::npos)
        return false;
    std::istringstream line(out.substr(at + kind.size() + 2));
    line >> t.zeros >> t.longestZeros >> t.firstZero >> t.step >> t.steadyStep;
    std::vector<double> meanSquares(1500);
    for (double& v : meanSquares)
        line >> v;
    if (!line)
        return false;
    t.startDb = 10.0 * std::log10(std::max(meanSquares[0], 1e-30));
    t.hole = qvxHoleOf(meanSquares, 1000);
    return true;
}

}  // namespace

// Ardour saves this plug-in's presets as chunks and loads one with its own
// state lock held through effSetChunk, clearing the outputs meanwhile: a
// load built inside that call would cut the sound. In both engines, with a
// -12 dBFS sine at 64 frames a cycle, a load of Ardour's own preset from a
// light program to an amplifier's is heard as the host's program change
// between the same two programs in the same session is: no longer run of
// exact zeros than the change's own silence (to a cycle), no larger step,
// and back at the new level as soon (to 20 ms: a loaded machine moves
// either by a few cycles). A preset saved at once after the load, while
// the new rack is still being built, holds the program loaded. Prints the
// figures of both changes.
TEST(CorvaneVstInArdour, APresetLoadSoundsLikeAProgramChange)
{
#ifdef QVX_SANITIZED
    GTEST_SKIP() << "a sanitized library does not load into Ardour";
#endif
    ASSERT_TRUE(qvxTest::fileExists("/usr/bin/ardour7-lua")) << "scripts/setup installs ardour";
    constexpr int buffer = 64;
    for (bool quality : {false, true}) {
        SCOPED_TRACE(quality ? "64-bit engine" : "32-bit engine");
        PluginCopy copy(Registry::Beside, quality ? "qualitymode=true" : "");
        withEngine(copy, [](Xi_miscNativeAccess& engine) {
            engine.insertModuleLast(engine.findModuleCore("eq8"));
            ASSERT_EQ(engine.saveProgram("Test bank", 0, "Light", 1), 1);
            engine.deleteModule(engine.findModuleByName("eq8"));
            engine.insertModuleLast(engine.findModuleCore("amp_07"));
            ASSERT_EQ(engine.saveProgram("Test bank", 0, "Lead", 2), 2);
        });
        const std::string out =
            runInArdour(copy, "preset_hole_session.lua", "hole Light Lead " + std::to_string(buffer));
        ASSERT_NE(out.find("rc=0"), std::string::npos) << out;
        // Ardour's preset file holds the program as a chunk.
        std::string presets;
        for (const auto& f : std::filesystem::directory_iterator(copy.file("config/ardour7/presets")))
            presets += qvxTest::readFile(f.path().string());
        EXPECT_NE(presets.find("ChunkPreset"), std::string::npos) << presets;
        // Saved while the preset loaded still built: it holds that program.
        const std::string chunk = chunkOf(presets, "Lead preset");
        EXPECT_GT(chunk.size(), 100u) << presets;
        EXPECT_TRUE(chunkOf(presets, "Lead preset again") == chunk) << "saved during the load: another program";

        Transition program, preset;
        ASSERT_TRUE(readTransition(out, "program", program)) << out;
        ASSERT_TRUE(readTransition(out, "preset", preset)) << out;
        for (const auto& [kind, t] : {std::pair{"program change", program}, std::pair{"preset load", preset}})
            std::printf("%s engine, %s: %d exact zeros (longest run %d, first %d samples in), "
                        "largest step %.4f (steady %.4f), %d ms more than 20 dB under, within 1 dB from %d ms on "
                        "(%.1f to %.1f dBFS)\n",
                        quality ? "64-bit" : "32-bit", kind, t.zeros, t.longestZeros, t.firstZero, t.step,
                        t.steadyStep, t.hole.under, t.hole.within, t.startDb, t.hole.steadyDb);

        // Both reached the amplifier's level from the light program's.
        EXPECT_GT(std::fabs(program.startDb - program.hole.steadyDb), 3.0);
        EXPECT_GT(std::fabs(preset.startDb - preset.hole.steadyDb), 3.0);
        EXPECT_NEAR(preset.hole.steadyDb, program.hole.steadyDb, 0.5);

        EXPECT_LE(preset.longestZeros, program.longestZeros + buffer);
        EXPECT_LE(preset.step, 1.25 * std::max(program.step, program.steadyStep));
        EXPECT_LE(preset.hole.under, program.hole.under + 10);
        EXPECT_LE(preset.hole.within, program.hole.within + 20);
    }
}
