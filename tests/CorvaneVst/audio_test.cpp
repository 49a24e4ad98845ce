// Audio through the plug-in: the empty rack passes a sine unchanged after
// its fade-in in any block size and in place, the 64-bit engine within
// 0.1 dB, the double entry writes silence, nonsense rates are refused, a
// resume while resumed leaves the sound as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "tests/CorvaneVst/engineStore.h"
#include "tests/CorvaneVst/vstHarness.h"

using namespace vstTest;

namespace {

// Past the engine's fade-in after construction and resume.
constexpr size_t SETTLED = 24000;
constexpr size_t LENGTH = 48000;

double maxError(const std::vector<float>& a, const std::vector<float>& b, size_t from)
{
    double e = 0;
    for (size_t i = from; i < a.size(); ++i)
        e = std::max(e, std::abs(double(a[i]) - b[i]));
    return e;
}

}  // namespace

TEST(CorvaneVstAudio, EmptyRackPassesASineInEveryBlockSize)
{
    const std::vector<float> in = sine(1000.0, -12.0, 48000.0, LENGTH);
    for (int32_t block : {1, 64, 255, 4096}) {
        for (bool inPlace : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "block " << block << (inPlace ? " in place" : ""));
            PluginCopy copy;
            qvxVst2Loader loader(copy.library());
            Effect effect(loader);
            ASSERT_NE(effect.get(), nullptr);
            effect.start(48000.0f, 256);
            EXPECT_LT(maxError(effect.run(in, block, inPlace), in, SETTLED), 1e-6);
        }
    }
}

TEST(CorvaneVstAudio, QualityModeWithinATenthOfADecibel)
{
    PluginCopy copy(Registry::Beside, "qualitymode=true");
    qvxVst2Loader loader(copy.library());
    Effect effect(loader);
    ASSERT_NE(effect.get(), nullptr);
    effect.start(48000.0f, 256);
    const std::vector<float> in = sine(1000.0, -12.0, 48000.0, LENGTH);
    const std::vector<float> out = effect.run(in, 256);
    const double db = 20.0 * std::log10(rms(out, SETTLED) / rms(in, SETTLED));
    EXPECT_LT(std::abs(db), 0.1);
    // The 64-bit engine is the one that runs: its resampler's delay shows.
    EXPECT_GT(maxError(out, in, SETTLED), 1e-3);

    double left[64], right[64];
    std::fill(std::begin(left), std::end(left), 0.5);
    std::fill(std::begin(right), std::end(right), 0.5);
    double* ins[2] = {left, right};
    double* outs[2] = {left, right};
    effect.get()->processDoubleReplacing(effect.get(), ins, outs, 64);
    EXPECT_TRUE(std::all_of(std::begin(left), std::end(left), [](double v) { return v == 0.0; }));
    EXPECT_TRUE(std::all_of(std::begin(right), std::end(right), [](double v) { return v == 0.0; }));
}

// Rates that are not finite, not positive or above 768000 Hz and absurd
// block sizes reach no engine: the effect goes on playing.
TEST(CorvaneVstAudio, NonsenseRatesAreRefused)
{
    PluginCopy copy;
    qvxVst2Loader loader(copy.library());
    Effect effect(loader);
    ASSERT_NE(effect.get(), nullptr);
    effect.start(48000.0f, 256);
    for (float rate : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 0.0f,
                       -48000.0f, 768001.0f, 1e30f})
        effect.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    for (intptr_t block : {intptr_t(0), intptr_t(-5), intptr_t(1) << 40})
        effect.dispatch(effSetBlockSize, 0, block);
    const std::vector<float> in = sine(1000.0, -12.0, 48000.0, LENGTH);
    EXPECT_LT(maxError(effect.run(in, 256), in, SETTLED), 1e-6);
}

TEST(CorvaneVstAudio, AResumeWhileResumedLeavesTheSoundAsItWas)
{
    // A tone into an echo, then silence: the echoes ring on while the host
    // resumes the running effect again, as some hosts do.
    PluginCopy copy;
    std::vector<uint8_t> rack;
    withEngine(copy, [&](Xi_miscNativeAccess& engine) {
        engine.insertModuleLast(engine.findModuleCore("delay"));
        ASSERT_EQ(engine.getModuleCount(), 1);
        uint8_t* data = nullptr;
        int32_t length = 0;
        ASSERT_TRUE(engine.getPreset(&data, &length));
        rack.assign(data, data + length);
        delete[] data;
    });
    constexpr int32_t BLOCK = 256;
    constexpr size_t TONE = 24000, AGAIN = 36096;   // a block's start within the echoes
    std::vector<float> in = sine(440.0, -12.0, 48000.0, 2 * LENGTH);
    std::fill(in.begin() + TONE, in.end(), 0.0f);
    auto render = [&](int resumesAgain) {
        qvxVst2Loader loader(copy.library());
        Effect effect(loader);
        effect.start(48000.0f, BLOCK);
        std::vector<uint8_t> bytes(rack);
        effect.dispatch(effSetChunk, 1, intptr_t(bytes.size()), bytes.data());
        const std::vector<float> head(in.begin(), in.begin() + AGAIN), tail(in.begin() + AGAIN, in.end());
        std::vector<float> out = effect.run(head, BLOCK);
        for (int k = 0; k < resumesAgain; ++k)
            effect.dispatch(effMainsChanged, 0, 1);
        const std::vector<float> rest = effect.run(tail, BLOCK);
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    };
    const std::vector<float> once = render(0);
    ASSERT_GT(rms(std::vector<float>(once.begin() + AGAIN, once.begin() + AGAIN + 12000), 0), 1e-3)
        << "no echoes ring where the host resumes again: the comparison would show nothing";
    for (int again : {1, 3}) {
        const std::vector<float> out = render(again);
        ASSERT_EQ(out.size(), once.size());
        size_t at = 0;
        while (at < out.size() && std::memcmp(&out[at], &once[at], sizeof(float)) == 0)
            ++at;
        EXPECT_EQ(at, out.size()) << again << " resumes more depart from the render at sample " << at;
    }
}
