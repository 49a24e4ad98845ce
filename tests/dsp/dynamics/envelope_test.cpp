/*
 * Checks a one-pole level follower, and its form with separate attack and release times, against
 * the closed formula exp(-1000 / (ms * rate)). The first test ties that formula to fixed figures,
 * and later coefficient checks use it as their reference. Typed tests run once for each entry of
 * Engines, which supplies the sample type and the second template argument. The follower's state
 * is a local variable of the test that track() updates in place.
 */
#include "dsp/dynamics/EnvelopeDetector.h"

#include <gtest/gtest.h>

#include "tests/support/qvxBothEngines.h"

#include <cmath>
#include <limits>

namespace
{
template <typename E>
class EnvelopeTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(EnvelopeTest, Engines);

double expectedCoefficient(double timeMs, double sampleRate)
{
    return std::exp(-1000.0 / (timeMs * sampleRate));
}
} // namespace

TEST(EnvelopeDetectorReference, PublishedCoefficientsAt44100)
{
    struct Case
    {
        double timeMs;
        double coefficient;
    };
    const Case cases[] = {{0.1, 0.7971141629458125},
                          {5, 0.9954751208601006},
                          {10, 0.9977349953069204},
                          {100, 0.9997732683378947}};
    for (const Case& c : cases)
    {
        EnvelopeDetector<double, 1> d(c.timeMs, 44100.0);
        EXPECT_DOUBLE_EQ(d.getCoefficient(), c.coefficient) << c.timeMs << " ms";
        EXPECT_DOUBLE_EQ(d.getCoefficient(), expectedCoefficient(c.timeMs, 44100.0));
    }
}

// The reference starts from the time already rounded to T, since 0.1 as a float lies slightly
// above 0.1 and the comparison is exact. The formula itself runs in double and is rounded once, at
// the end.
TYPED_TEST(EnvelopeTest, FloatEngineStoresTheDoubleCoefficientRounded)
{
    using T = typename TypeParam::Sample;
    for (double t : {0.1, 1.0, 5.0, 10.0, 100.0, 2000.0})
        for (double fs : {22050.0, 44100.0, 96000.0, 176400.0})
        {
            EnvelopeDetector<T, TypeParam::kQ> d(static_cast<T>(t), static_cast<T>(fs));
            const double widenedTime = static_cast<T>(t); // the time as the engine holds it
            EXPECT_EQ(d.getCoefficient(), static_cast<T>(expectedCoefficient(widenedTime, fs))) << t << " ms, " << fs;
        }
}

TYPED_TEST(EnvelopeTest, StepClosesOneMinusOneOverEInTheTimeConstant)
{
    using T = typename TypeParam::Sample;
    struct Case
    {
        double timeMs;
        double sampleRate;
    };
    for (const Case& c : {Case{10, 44100}, Case{2, 48000}, Case{100, 96000}})
    {
        EnvelopeDetector<T, TypeParam::kQ> d(static_cast<T>(c.timeMs), static_cast<T>(c.sampleRate));
        // A unit step from 0 leaves the state at 1 - c^n after n samples. 10 ms at 44100 Hz gives
        // n = 441 and c^441 = exp(-1), so the state reaches 0.632; the other cases give 96 and
        // 9600, also whole numbers.
        const int samples = static_cast<int>(std::lround(c.timeMs * c.sampleRate / 1000.0));
        T state = 0;
        for (int i = 0; i < samples; ++i)
            d.track(T(1), state);
        const double tolerance = std::is_same_v<T, float> ? 2e-4 : 1e-9;
        EXPECT_NEAR(state, 1.0 - std::exp(-1.0), tolerance) << c.timeMs;
    }
}

TYPED_TEST(EnvelopeTest, ZeroNegativeOrNaNTimeFollowsTheInput)
{
    using T = typename TypeParam::Sample;
    const T nan = std::numeric_limits<T>::quiet_NaN();
    struct Case
    {
        T time;
        T rate;
    };
    for (const Case& c : {Case{0, 44100}, Case{10, 0}, Case{-10, 44100}, Case{10, -44100}, Case{nan, 44100},
                          Case{-std::numeric_limits<T>::infinity(), 44100}})
    {
        // Valid settings come first, so the bad value arrives through a setter. The bare formula
        // would give about 1.0023 for -10 ms, which diverges, and 1 for minus infinity, which
        // freezes the state; a coefficient of 0 makes the state equal the input.
        EnvelopeDetector<T, TypeParam::kQ> d(T(1), T(44100));
        d.setTime(c.time);
        d.setSampleRate(c.rate);
        EXPECT_EQ(d.getCoefficient(), T(0)) << c.time << " ms at " << c.rate;
        T state = 5;
        for (T in : {T(1), T(-3), T(1e30)})
        {
            d.track(in, state);
            EXPECT_EQ(state, in);
        }
    }
    // A huge time approaches a frozen state but never diverges.
    EnvelopeDetector<T, TypeParam::kQ> slow(T(1e30), T(44100));
    EXPECT_LE(slow.getCoefficient(), T(1));
}

TYPED_TEST(EnvelopeTest, AttackAndReleaseHaveAFloorOfOneTenthMillisecond)
{
    using T = typename TypeParam::Sample;
    AttRelEnvelope<T, TypeParam::kQ> env(T(10), T(100), T(44100));
    const T floorCoefficient = static_cast<T>(expectedCoefficient(static_cast<T>(0.1), 44100.0));
    for (T t : {T(0.1), T(0.05), T(0), T(-20)})
    {
        env.setAttack(t);
        env.setRelease(t);
        EXPECT_EQ(env.getAttack(), static_cast<T>(0.1));
        EXPECT_EQ(env.getRelease(), static_cast<T>(0.1));
        EXPECT_EQ(env.getAttackCoefficient(), floorCoefficient);
        EXPECT_EQ(env.getReleaseCoefficient(), floorCoefficient);
    }
    env.setAttack(T(0.2));
    EXPECT_EQ(env.getAttack(), T(0.2));
}

TYPED_TEST(EnvelopeTest, RisingInputUsesAttackOtherwiseRelease)
{
    using T = typename TypeParam::Sample;
    AttRelEnvelope<T, TypeParam::kQ> env(T(1), T(50), T(44100));
    const T ca = env.getAttackCoefficient();
    const T cr = env.getReleaseCoefficient();
    // The branch checks below need two distinct coefficients: a rise from 0 to 1 leaves 1 - ca,
    // about 0.022 at 1 ms, where the release would leave about 0.0005.
    ASSERT_LT(ca, cr);

    T state = 0;
    env.track(T(1), state);
    EXPECT_EQ(state, T(1) + ca * (T(0) - T(1)));

    state = 1;
    env.track(T(0), state);
    EXPECT_EQ(state, T(0) + cr * (T(1) - T(0)));

    state = T(0.25); // equal input: release branch, state unchanged
    env.track(T(0.25), state);
    EXPECT_EQ(state, T(0.25));
}

TYPED_TEST(EnvelopeTest, SampleRateChangeKeepsMilliseconds)
{
    using T = typename TypeParam::Sample;
    AttRelEnvelope<T, TypeParam::kQ> env(T(3), T(70), T(44100));
    // Both coefficients must be rebuilt from the stored times: 3 ms moves from exp(-1 / 132.3) to
    // exp(-1 / 288).
    env.setSampleRate(T(96000));
    EXPECT_EQ(env.getAttack(), T(3));
    EXPECT_EQ(env.getRelease(), T(70));
    EXPECT_EQ(env.getSampleRate(), T(96000));
    EXPECT_EQ(env.getAttackCoefficient(), static_cast<T>(expectedCoefficient(3, 96000)));
    EXPECT_EQ(env.getReleaseCoefficient(), static_cast<T>(expectedCoefficient(70, 96000)));
}
