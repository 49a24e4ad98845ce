// The latency hosts are told: the plug-in's initial delay follows the rack
// (a cabinet's microphone distance, the 64-bit engine's resampler), the host
// is asked to read it again when it changes, and it is where the sound of an
// impulse arrives. Both engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

#include "tests/CorvaneVst/engineStore.h"

using namespace vstTest;

namespace {

// Program 1: a cabinet alone; program 2: an empty rack.
void storeCabinet(const PluginCopy& copy)
{
    std::filesystem::copy(std::string(QVX_SOURCE_DIR) + "/data/speakers", copy.data() + "/speakers",
                          std::filesystem::copy_options::recursive);
    withEngine(copy, [](Xi_miscNativeAccess& engine) {
        engine.insertModuleLast(engine.findModuleCore("speaker_01"));
        ASSERT_EQ(engine.getModuleCount(), 1);
        ASSERT_EQ(engine.saveProgram("Latency", 0, "Cabinet", 1), 1);
        engine.loadDefaultPreset();
        ASSERT_EQ(engine.saveProgram("Latency", 0, "Empty", 2), 2);
    });
}

// Where an impulse comes out, against where it went in: the first output
// sample that departs from the render of silence by a thousandth of the
// response's peak.
int32_t measuredDelay(const Effect& effect)
{
    const size_t at = 48000;
    std::vector<float> silence(at + 4800, 0.0f);
    std::vector<float> click(silence);
    click[at] = 0.5f;
    const std::vector<float> quiet = effect.run(silence, 256);
    const std::vector<float> heard = effect.run(click, 256);
    double peak = 0.0;
    for (size_t i = at; i < heard.size(); ++i)
        peak = std::max(peak, std::fabs(double(heard[i]) - double(quiet[i])));
    for (size_t i = at - 64; i < heard.size(); ++i)
        if (std::fabs(double(heard[i]) - double(quiet[i])) > 1e-3 * peak)
            return int32_t(i) - int32_t(at);
    return -1000;
}

}  // namespace

TEST(CorvaneVstLatency, InitialDelayFollowsTheRackAndIsWhereTheSoundArrives)
{
    for (bool quality : {false, true}) {
        SCOPED_TRACE(quality ? "64-bit engine" : "32-bit engine");
        PluginCopy copy(Registry::Beside, quality ? "qualitymode=true" : "");
        storeCabinet(copy);
        qvxVst2Loader loader(copy.library());
        Effect effect(loader);
        ASSERT_NE(effect.get(), nullptr);
        effect.start(48000.0f, 256);

        std::thread([&] { effect.dispatch(effSetProgram, 0, 2); }).join();
        const int32_t empty = effect.get()->initialDelay;
        const int32_t emptyHeard = measuredDelay(effect);
        hostLog().ioChanged = 0;
        // From a thread of the host's other than its audio thread.
        std::thread([&] { effect.dispatch(effSetProgram, 0, 1); }).join();
        const int32_t cabinet = effect.get()->initialDelay;
        const int32_t cabinetHeard = measuredDelay(effect);
        EXPECT_GT(hostLog().ioChanged, 0);
        EXPECT_GT(cabinet, empty);
        EXPECT_NEAR(cabinet, cabinetHeard, 3);
        // The resampler's impulse rises a few samples before its peak,
        // which is what it is aligned by.
        if (!quality)
            EXPECT_EQ(empty, 0);
        else
            EXPECT_NEAR(empty, emptyHeard, 4);
    }
}
