// Audio through the plug-in: the empty rack passes a sine unchanged after
// its fade-in in any block size and in place, the 64-bit engine within
// 0.1 dB, the double entry writes silence, nonsense rates are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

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
