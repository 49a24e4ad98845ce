// The fade a program change plays before the rack goes silent, sample by
// sample against its formula: gain 0.5 * (1 + cos(pi * t / T)) over T = 20 ms
// from the block after the change arrives, flat where it leaves full level
// and flat where it reaches silence, and silent from T on. Both engines, the
// change sent as a host sends it, on the audio thread between two blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/engine/core/programTestSupport.h"
#include "tests/support/qvxWaitUntil.h"
#include "tests/support/qvxWritableBanks.h"

using namespace qvxProgramTest;

namespace {

constexpr double RATE = 44100.0;
constexpr double PI = 3.14159265358979323846;
constexpr int32_t BLOCK = 64;
// A steady level: the fade is then all that moves.
constexpr float LEVEL = 0.5f;

// The fade's gain at t host samples after it began.
double fadeGain(double t, double length)
{
    return 0.5 * (1.0 + std::cos(PI * std::clamp(t / length, 0.0, 1.0)));
}

template <typename P>
class ProgramChangeFadeTest : public ::testing::Test {
protected:
    using Engine = typename P::Engine;
    using Base = qvxcGenericNative<typename P::Sample, P::Quality>;

    void SetUp() override
    {
        qvxBankTest::Messages::install();
        engine = std::make_unique<Engine>();
        engine->setExternalSampleRate(float(RATE));
        ASSERT_EQ(engine->newBank(), 0);
        engine->add("test_stereo");
        ASSERT_EQ(engine->saveProgram("", 0, "First", 0), 0);
        engine->add("test_mono");
        ASSERT_EQ(engine->saveProgram("", 0, "Second", 1), 1);
        ASSERT_TRUE(engine->loadProgram(0));
        engine->OnStartStream();
    }
    void TearDown() override
    {
        engine->OnStopStream();
        engine.reset();
    }

    // One block of the steady level; its left output appended to out.
    void block(std::vector<float>* out = nullptr)
    {
        std::vector<float> left(BLOCK, LEVEL), right(BLOCK, LEVEL);
        float* io[2] = {left.data(), right.data()};
        engine->processHostBlock(io, io, BLOCK);
        if (out)
            out->insert(out->end(), left.begin(), left.end());
    }

    qvxBankTest::DataFolder folder;   // before the engine: its bank manager reads this folder
    qvxTest::WritableBanks banks;
    std::unique_ptr<Engine> engine;
};
TYPED_TEST_SUITE(ProgramChangeFadeTest, ProgramEngineTypes);

}  // namespace

TYPED_TEST(ProgramChangeFadeTest, AProgramChangeFadesOutAlongAHalfCosineOfTwentyMilliseconds)
{
    using Base = typename TestFixture::Base;
    auto& e = *this->engine;
    // Until the start ramps are done and the 64-bit engine's resampler has
    // settled on the level.
    for (int i = 0; i < int(RATE) / BLOCK; ++i)
        this->block();
    ASSERT_EQ(e.getOutputRamp(), 1);
    ASSERT_EQ(e.getInputRamp(), 1);
    std::vector<float> steady;
    for (int i = 0; i < 20; ++i)
        this->block(&steady);
    const double level = steady.back();
    ASSERT_GT(level, 0.05);
    for (float x : steady)
        ASSERT_NEAR(x, level, 1e-6 * level);

    // Between blocks, on the thread that runs them: the engine's own MIDI
    // entry (the test engine's records the message instead).
    ASSERT_EQ(e.Base::onMidiMessage(0xc0, 1, 0), 1);
    std::vector<float> out;
    const double length = 0.02 * RATE;   // host samples
    while (out.size() < size_t(2 * length))
        this->block(&out);

    // The 32-bit engine fades at the host rate: sample k has gone k + 1 steps.
    // The 64-bit engine fades at four times the rate before its down-sampler,
    // whose delay shifts the curve: it is found where the output passes half
    // the level, as the curve does halfway. The tolerance is float's
    // rounding of the position it sums step by step; a linear fade is off by
    // a tenth, one 1 ms longer or shorter by more than a hundredth.
    double shift = -1.0;
    if (TypeParam::Quality == 1) {
        const auto half = std::find_if(out.begin(), out.end(), [&](float x) { return x < 0.5 * level; });
        ASSERT_NE(half, out.end()) << "the output never fell to half its level";
        const size_t k = size_t(half - out.begin());
        ASSERT_GT(k, 0u);
        const double before = out[k - 1] / level, after = out[k] / level;
        shift = double(k - 1) + (before - 0.5) / (before - after) - 0.5 * length;
        // The down-sampler's delay is a few host samples at most.
        EXPECT_LT(std::fabs(shift), 16.0);
    }
    double worst = 0.0;
    size_t worstAt = 0;
    for (size_t k = 0; k < out.size(); ++k) {
        const double deviation = std::fabs(out[k] / level - fadeGain(double(k) - shift, length));
        if (deviation > worst) {
            worst = deviation;
            worstAt = k;
        }
    }
    EXPECT_LT(worst, 2e-5) << "at sample " << worstAt << " of a fade of " << length << ": " << out[worstAt] / level
                           << " against " << fadeGain(double(worstAt) - shift, length);

    // Flat at both ends: the first step down and the last into silence are
    // those of the half cosine, far below a linear fade's 1 / 882.
    if (TypeParam::Quality == 0) {
        EXPECT_GT(out[0], 0.99999 * level);
        EXPECT_GT(out[size_t(length) - 2], 0.0f);
        EXPECT_LT(out[size_t(length) - 2], 1e-4 * level);
        EXPECT_LT(out[size_t(length) - 1], 1e-6 * level);
        for (size_t k = size_t(length); k < out.size(); ++k)
            ASSERT_EQ(out[k], 0.0f) << "sample " << k << " of a fade of " << length;
    }

    // The change itself still happens once the fade has ended.
    EXPECT_TRUE(qvxTest::waitUntil([&] {
        this->block();
        return e.getCurrentProgramID() == 1 && !e.isProgramRequestPending() && e.getSkipCounter() == 0;
    })) << "the program never loaded";
    EXPECT_EQ(e.getModuleCount(), 2);
}
