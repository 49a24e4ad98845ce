/*
 * Runs a tremolo block sample by sample and compares its gain, read position and oscillator
 * position with values worked out from a sine. Each test builds a parameter record, has the
 * fixture prepare a fresh block from it, then steps processPlain, processSample or both. Outside
 * tube mode an input of 1 makes the output the gain itself. The tests also read the block's public
 * state, m_phase, m_master and m_increment, which advances with each step, so the order of calls
 * matters. State is kept per channel, which lets one block run the plain path on channel 1 beside
 * the shaped path on channel 0.
 */
#include "dsp/modulation/qvxcTremolo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "modulation_test_util.h"

// Pins the byte offsets of the parameter record at compile time. speedDown ends at byte 16 and
// tubeSwitch starts at 20, so the four bytes between them are left unchecked here.
static_assert(offsetof(qvxcTremoloParams, rateHz) == 0 && offsetof(qvxcTremoloParams, depth) == 4 &&
              offsetof(qvxcTremoloParams, speedUp) == 8 && offsetof(qvxcTremoloParams, speedDown) == 12 &&
              offsetof(qvxcTremoloParams, tubeSwitch) == 20);

namespace
{
using std::numbers::pi;

qvxcTremoloParams params(float rate, float depth, float up = 0, float down = 0, bool tube = false)
{
    // The braces zero the whole record, so fields that this helper doesn't set hold 0 and not
    // stack contents.
    qvxcTremoloParams p{};
    p.rateHz = rate;
    p.depth = depth;
    p.speedUp = up;
    p.speedDown = down;
    p.tubeSwitch = tube ? 2006 : 0;
    return p;
}

// The gain at table position pos, from the sine itself.
double gainAt(double pos, double d)
{
    // The sine is mapped from -1 .. 1 to 0 .. 1 and scales how much of d is taken away. For d =
    // 0.7 the gain is 0.65 at position 0, 1 at 64 and 0.3 at 192.
    return 1 - d * (1 - 0.5 * (1 + std::sin(2 * pi * pos / 256)));
}

template <typename E>
class TremoloTest : public ::testing::Test
{
protected:
    using T = typename E::Sample;
    using Tremolo = qvxcTremolo<T, E::kQ>;

    static std::unique_ptr<Tremolo> make(double fs, const qvxcTremoloParams& p)
    {
        qvxSeedTubeTopCut(1);
        auto t = std::make_unique<Tremolo>();
        // A fatal ASSERT needs a function returning void, so a refused prepare is only recorded
        // here and the test still gets its block.
        EXPECT_TRUE(t->prepare(T(fs), &p));
        return t;
    }
};
TYPED_TEST_SUITE(TremoloTest, Engines);

TYPED_TEST(TremoloTest, PlainGainCurveFollowsTheTable)
{
    using T = typename TypeParam::Sample;
    struct Case
    {
        float rate, depth;
    };
    for (const Case& c : {Case{6, 7}, Case{0.5f, 10}, Case{13, 3}, Case{4, 0}}) {
        auto t = this->make(44100, params(c.rate, c.depth));
        // Table entries per sample, with 256 entries to a cycle: a rate of 6 gives 1536 / 44100,
        // about 0.0348.
        const double step = c.rate * 256.0 / 44100;
        // the position sums the step in the sample type: float drifts a little
        const double drift = sizeof(T) == 4 ? 0.2 : 1e-6;
        double worst = 0;
        for (int n = 1; n <= 44100; ++n) {
            const double g = double(t->processPlain(T(1), 0));
            // Read after the call, because the block advances first and then reads the gain:
            // output n, counted from 1, belongs to position n * step.
            const double pos = double(t->m_phase[0]);
            // Depth runs from 0 to 10 in the record and from 0 to 1 in the formula, so 7 becomes
            // 0.7.
            worst = std::max(worst, std::fabs(g - gainAt(pos, c.depth * 0.1)));
            // The remainder compares modulo the table length: a position of 255.9 against an
            // expected 512 counts as -0.1, not as a whole cycle off.
            ASSERT_NEAR(std::remainder(pos - n * step, 256.0), 0.0, drift) << n;
        }
        EXPECT_LT(worst, 1e-4) << "rate " << c.rate << ", depth " << c.depth;
    }
}

// With shaping the read position runs ahead of the master oscillator by the
// speed factors and waits at the gain's top and bottom; the period stays the
// master's.
TYPED_TEST(TremoloTest, ShapingSteepensTheEdgesAndKeepsThePeriod)
{
    using T = typename TypeParam::Sample;
    struct Case
    {
        float up, down;
    };
    for (const Case& c : {Case{0, 0}, Case{10, 10}, Case{2, 7}}) {
        auto t = this->make(44100, params(2, 8, c.up, c.down));
        const double step = 2 * 256.0 / 44100;
        const int period = 22050;
        std::vector<double> gain;
        int moving = 0;
        for (int n = 0; n < 3 * period; ++n) {
            const T before = t->m_phase[0];
            gain.push_back(double(t->processSample(T(1), 0)));
            // Only the second period is counted, which keeps the start-up out. A sample whose
            // position didn't change is one where the read position waited.
            if (n >= period && n < 2 * period && t->m_phase[0] != before)
                ++moving;
        }
        // 128 steps up at (up + 1.1) times the master's speed, 128 down at (down + 1.1)
        const double want = 128 / ((c.up + 1.1) * step) + 128 / ((c.down + 1.1) * step);
        // With both speeds 0 this is 22050 / 1.1, about 20045 moving samples out of 22050; with
        // both at 10 it is about 1986.
        EXPECT_NEAR(moving, want, 3) << "speeds " << c.up << ", " << c.down;
        double drift = 0;
        for (int n = period; n < 2 * period; ++n)
            drift = std::max(drift, std::fabs(gain[n] - gain[n + period]));
        EXPECT_LT(drift, 2e-3);
        const auto [low, high] = std::minmax_element(gain.begin() + period, gain.end());
        EXPECT_NEAR(*high, 1.0, 1e-3);
        EXPECT_NEAR(*low, 0.2, 1e-3);
    }
}

TYPED_TEST(TremoloTest, FirstSampleReadsJustPastTheStart)
{
    using T = typename TypeParam::Sample;
    const double step = 6 * 256.0 / 44100;
    auto plain = this->make(44100, params(6, 7, 10, 0));
    auto shaped = this->make(44100, params(6, 7, 10, 0));
    const double a = double(plain->processPlain(T(1), 0));
    const double b = double(shaped->processSample(T(1), 0));
    // The plain path ignores the speed of 10 and moves one step, while the shaped path moves 10 +
    // 1.1 = 11.1 steps, about 0.387 entries.
    EXPECT_NEAR(double(plain->m_phase[0]), step, 1e-6);
    EXPECT_NEAR(double(shaped->m_phase[0]), step * 11.1, 1e-5);
    EXPECT_NEAR(a, gainAt(step, 0.7), 1e-4);
    EXPECT_NEAR(b, gainAt(step * 11.1, 0.7), 1e-4);
    EXPECT_NEAR(a, 1 - 0.35, 0.01); // about 1 - d / 2
}

TYPED_TEST(TremoloTest, DepthAndRateEdges)
{
    using T = typename TypeParam::Sample;
    // depth 0: the input unchanged, whatever the shaping
    auto flat = this->make(44100, params(6, 0, 3, 3));
    for (int n = 0; n < 5000; ++n) {
        const T x = T(std::sin(n * 0.1));
        // Exact equality holds only if the gain is exactly 1, so a rounding error in the gain
        // would show here.
        ASSERT_EQ(flat->processSample(x, 0), x);
        ASSERT_EQ(flat->processPlain(x, 1), x);
    }
    // depth 10: the gain runs from 0 to 1
    auto full = this->make(44100, params(6, 10));
    double low = 1, high = 0;
    // 7350 samples are one full cycle at 6 Hz, enough to meet both extremes.
    for (int n = 0; n < 7350; ++n) {
        const double g = double(full->processSample(T(1), 0));
        low = std::min(low, g);
        high = std::max(high, g);
    }
    EXPECT_NEAR(low, 0.0, 1e-4);
    EXPECT_NEAR(high, 1.0, 1e-4);
    // rate 0: the position stays at the start, 1 - d / 2
    auto still = this->make(44100, params(0, 6));
    for (int n = 0; n < 1000; ++n) {
        ASSERT_NEAR(double(still->processSample(T(1), 0)), 0.7, 1e-6);
        ASSERT_NEAR(double(still->processPlain(T(1), 1)), 0.7, 1e-6);
    }
}

TYPED_TEST(TremoloTest, ASecondChannelTakesOverTheFirstOnesPositions)
{
    using T = typename TypeParam::Sample;
    auto t = this->make(44100, params(5, 7, 4, 2));
    EXPECT_EQ(t->syncChannels(1), 1);
    for (int n = 0; n < 3000; ++n)
        t->processSample(T(1), 0);
    // Raising the count from 1 to 2 copies channel 0's positions to channel 1, which has not run
    // yet; without this the two channels would swing out of step.
    EXPECT_EQ(t->syncChannels(2), 2);
    EXPECT_EQ(t->m_phase[1], t->m_phase[0]);
    EXPECT_EQ(t->m_master[1], t->m_master[0]);
    for (int n = 0; n < 3000; ++n) {
        const T x = T(std::sin(n * 0.05));
        ASSERT_EQ(t->processSample(x, 0), t->processSample(x, 1));
    }
    // A lone step puts channel 1's oscillator ahead, so a sync that copied again would be noticed.
    t->processSample(T(1), 1);
    t->syncChannels(2); // same count: nothing moves
    EXPECT_NE(t->m_master[1], t->m_master[0]);
}

// A corrupt record can carry any finite rate or speed: the positions must
// come back into the table in bounded time and the gain stay finite.
TYPED_TEST(TremoloTest, HugeRatesAndSpeedsWrapInBoundedTime)
{
    using T = typename TypeParam::Sample;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        qvxcTremoloParams p;
        double increment; // -1: bounded, any value
    };
    // NaN and infinite rates are read as 0.5 Hz, an increment of about 0.0029. Finite rates,
    // however large, are only held to the bound checked below.
    const Case cases[] = {
        {params(std::nanf(""), 7), 0.5 * 256 / 44100}, {params(inf, 7), 0.5 * 256 / 44100},
        {params(1e30f, 7, 1e30f, -1e30f), -1}, {params(-3e38f, 7, 3e38f, 3e38f), -1},
        {params(6, 7, 1e30f, 1e30f), 6 * 256.0 / 44100},
    };
    for (const Case& c : cases) {
        for (bool tube : {false, true}) {
            qvxcTremoloParams p = c.p;
            p.tubeSwitch = tube ? 2006 : 0;
            auto t = this->make(44100, p);
            if (c.increment >= 0) {
                EXPECT_NEAR(double(t->m_increment), c.increment, 1e-7);
            }
            // At most one table length per sample, in either direction.
            EXPECT_LE(std::fabs(t->m_increment), T(256));
            for (int n = 0; n < 2000; ++n) {
                ASSERT_TRUE(std::isfinite(t->processSample(T(std::sin(n * 0.1)), 0)));
                ASSERT_TRUE(std::isfinite(t->processPlain(T(std::sin(n * 0.1)), 1)));
                for (int ch = 0; ch < 2; ++ch) {
                    ASSERT_TRUE(t->m_phase[ch] >= T(0) && t->m_phase[ch] < T(256));
                    ASSERT_TRUE(t->m_master[ch] >= T(0) && t->m_master[ch] < T(256));
                }
            }
        }
    }
    auto t = this->make(44100, params(6, 7));
    // The float run takes the largest float instead, since 1e300 doesn't fit and converting it
    // would be undefined.
    t->setRate(T(1e300 > double(std::numeric_limits<T>::max()) ? std::numeric_limits<T>::max() : 1e300));
    t->setSpeedUp(std::numeric_limits<T>::max());
    for (int n = 0; n < 2000; ++n)
        ASSERT_TRUE(std::isfinite(t->processSample(T(1), 0)));
}

TYPED_TEST(TremoloTest, UnusableSampleRatesAreRefused)
{
    using T = typename TypeParam::Sample;
    auto t = this->make(48000, params(6, 7));
    const qvxcTremoloParams p = params(3, 3);
    for (double fs : {0.0, -44100.0, std::nan(""), std::numeric_limits<double>::infinity(), 0.5}) {
        // The refused record asks for 3 Hz, so an increment still at 6 * 256 / 48000 = 0.032 shows
        // that neither the sample rate nor the record was taken over.
        EXPECT_FALSE(t->prepare(T(fs), &p)) << fs;
        EXPECT_EQ(t->m_sampleRate, T(48000));
        EXPECT_NEAR(double(t->m_increment), 6 * 256.0 / 48000, 1e-7);
    }
    EXPECT_FALSE(t->prepare(T(48000), nullptr));
}

// Tube mode moves the triode's operating point with the gain: a steady sine
// comes out with its level swinging at the rate, and the high pass keeps the
// moving offset out of the output.
TYPED_TEST(TremoloTest, TubeModeSwingsTheLevelAtTheRate)
{
    using T = typename TypeParam::Sample;
    const int window = 100; // one period of the test sine
    auto envelope = [&](float depth) {
        auto t = this->make(44100, params(5, depth, 0, 0, true));
        std::vector<double> level;
        double sum = 0, mean = 0;
        // Half a second to settle, then four cycles of 5 Hz at 8820 samples each.
        const int settle = 22050, total = settle + 4 * 8820;
        for (int n = 0; n < total; ++n) {
            const double y = double(t->processSample(T(0.05 * std::sin(2 * pi * n / window)), 0));
            if (n < settle)
                continue;
            sum += y * y;
            mean += y;
            // Each full window yields one RMS level and restarts the sum, while the mean runs on
            // over all 35280 samples. That makes 352 levels; the last 80 samples give none.
            if ((n - settle) % window == window - 1) {
                level.push_back(std::sqrt(sum / window));
                sum = 0;
            }
        }
        mean /= total - settle;
        return std::make_pair(level, mean);
    };
    const auto [still, stillMean] = envelope(0);
    const auto [moving, movingMean] = envelope(10);
    const auto [sLow, sHigh] = std::minmax_element(still.begin(), still.end());
    const auto [mLow, mHigh] = std::minmax_element(moving.begin(), moving.end());
    EXPECT_GT(*sLow, 0.98 * *sHigh); // depth 0: a steady level, still offset by -1.6
    EXPECT_LT(*mLow, 0.7 * *mHigh);
    EXPECT_LT(std::fabs(movingMean), 0.05 * *mHigh);

    // the level's cycle is the rate's: 8820 samples, 88.2 windows
    std::vector<double> centred(moving.begin(), moving.end());
    double m = 0;
    for (double v : centred)
        m += v;
    m /= double(centred.size());
    // Windows where the level rises through its mean, one per cycle.
    std::vector<size_t> up;
    for (size_t i = 1; i < centred.size(); ++i)
        if (centred[i - 1] < m && centred[i] >= m)
            up.push_back(i);
    // Three crossings give at least two whole cycles to average and keep the divisor below from
    // being zero.
    ASSERT_GE(up.size(), 3u);
    EXPECT_NEAR(double(up.back() - up.front()) / double(up.size() - 1), 88.2, 1.5);
}
} // namespace
