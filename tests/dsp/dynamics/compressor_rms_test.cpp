#include "dsp/dynamics/qvxCompressorRMS.h"

#include <gtest/gtest.h>

#include "tests/support/qvxBothEngines.h"

#include <cmath>
#include <limits>

namespace
{
template <typename E>
class CompressorRmsTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(CompressorRmsTest, Engines);

double toDb(double gain)
{
    return 20.0 * std::log10(gain);
}

// The textbook static curve: E dB above the threshold comes out E / R dB above it.
double staticGainDb(double levelDb, double thresholdDb, double ratio)
{
    const double over = levelDb - thresholdDb;
    if (over <= 0)
        return 0;
    const double factor = std::isinf(ratio) ? 0.0 : 1.0 / std::max(ratio, 0.01);
    return over * (factor - 1.0);
}

// Sample index at which a sequence first reaches the given fraction of its way from start to end.
template <typename F>
int samplesToReach(F&& next, double start, double end, double fraction, int limit)
{
    const double target = start + fraction * (end - start);
    for (int i = 1; i <= limit; ++i)
    {
        const double v = next();
        if ((end > start && v >= target) || (end < start && v <= target))
            return i;
    }
    return -1;
}
} // namespace

TYPED_TEST(CompressorRmsTest, InitialSettingsLeaveEverySignalUntouched)
{
    using T = typename TypeParam::Sample;
    qvxCompressorRMS<T, TypeParam::kQ> c;
    EXPECT_EQ(c.getThreshold(), T(0));
    EXPECT_EQ(c.getRatio(), T(1));
    EXPECT_EQ(c.getAttack(), T(10));
    EXPECT_EQ(c.getRelease(), T(100));
    EXPECT_EQ(c.getWindow(), T(5));
    for (int i = 0; i < 2000; ++i)
    {
        T l = static_cast<T>(30 * std::sin(i * 0.05)), r = T(0);
        const T before = l;
        c.process(l, r);
        ASSERT_EQ(l, before);
    }
    // Silence after reset: mean square and envelope sit at the bias, gain exactly 1.
    c.setThreshold(T(-20));
    c.setRatio(T(0.25));
    c.resetState();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(c.computeGain(T(0)), T(1));
    EXPECT_EQ(c.getEnvelope(), T(1e-25));
}

TYPED_TEST(CompressorRmsTest, SteadyStateFollowsTheStaticCurve)
{
    using T = typename TypeParam::Sample;
    const double inf = std::numeric_limits<double>::infinity();
    for (double threshold : {-30.0, -12.0, 0.0})
        for (double ratio : {1.0, 2.0, 4.0, 20.0, inf, 0.5})
            for (double levelDb : {-40.0, -20.0, -6.0, 0.0, 6.0})
            {
                qvxCompressorRMS<T, TypeParam::kQ> c;
                c.setThreshold(static_cast<T>(threshold));
                c.setRatio(static_cast<T>(std::isinf(ratio) ? 0.0 : 1.0 / std::max(ratio, 0.01)));
                c.resetState();
                // DC in one channel: its RMS level is exactly its amplitude.
                const T a = static_cast<T>(std::pow(10.0, levelDb / 20.0));
                T gain = 1;
                for (int i = 0; i < 22050; ++i)
                {
                    T l = a, r = 0;
                    c.process(l, r);
                    gain = l / a;
                }
                EXPECT_NEAR(toDb(gain), staticGainDb(levelDb, threshold, ratio), 0.1)
                    << "threshold " << threshold << " ratio " << ratio << " level " << levelDb;
            }
}

TYPED_TEST(CompressorRmsTest, SineIsMeasuredByItsRms)
{
    using T = typename TypeParam::Sample;
    qvxCompressorRMS<T, TypeParam::kQ> c;
    c.setThreshold(T(-30));
    c.setRatio(T(0.25));
    const double amplitude = 0.5; // RMS 0.3536 = -9.03 dB
    double sumDb = 0;
    const int period = 44; // about 1 kHz; average the residual ripple over whole periods
    const int total = 44100, tail = 100 * period;
    for (int i = 0; i < total; ++i)
    {
        const T x = static_cast<T>(amplitude * std::sin(2.0 * M_PI * i / period));
        const T gain = c.computeGain(x * x);
        if (i >= total - tail)
            sumDb += toDb(gain);
    }
    EXPECT_NEAR(sumDb / tail, staticGainDb(toDb(amplitude / std::sqrt(2.0)), -30, 4), 0.1);
}

TYPED_TEST(CompressorRmsTest, AttackAndReleaseTimesOnALevelStep)
{
    using T = typename TypeParam::Sample;
    struct Case
    {
        double attackMs, releaseMs, sampleRate;
    };
    for (const Case& k : {Case{10, 100, 44100}, Case{2, 50, 48000}, Case{30, 400, 96000}})
    {
        qvxCompressorRMS<T, TypeParam::kQ> c;
        c.setSampleRate(static_cast<T>(k.sampleRate));
        c.setAttack(static_cast<T>(k.attackMs));
        c.setRelease(static_cast<T>(k.releaseMs));
        c.setWindow(T(0)); // the detector follows the key without averaging
        c.setThreshold(T(-40));
        c.setRatio(T(0)); // gain reduction equals the envelope
        c.resetState();
        const T quiet = static_cast<T>(std::pow(10.0, -60 / 20.0)); // below the threshold
        const T loud = static_cast<T>(std::pow(10.0, -20 / 20.0));  // 20 dB above it
        for (int i = 0; i < 1000; ++i)
            c.computeGain(quiet * quiet);
        const int limit = static_cast<int>(k.sampleRate);
        const int attack = samplesToReach([&] { return -toDb(c.computeGain(loud * loud)); }, 0, 20, 1 - std::exp(-1.0), limit);
        for (int i = 0; i < limit; ++i)
            c.computeGain(loud * loud);
        const int release = samplesToReach([&] { return -toDb(c.computeGain(quiet * quiet)); }, 20, 0, 1 - std::exp(-1.0), 10 * limit);
        // The float engine rounds a coefficient near 1 by up to 3e-8, which
        // moves a long time constant by up to 0.2 %.
        const double relative = std::is_same_v<T, float> ? 2e-3 : 0;
        const double attackSamples = k.attackMs * k.sampleRate / 1000;
        const double releaseSamples = k.releaseMs * k.sampleRate / 1000;
        EXPECT_NEAR(attack, attackSamples, 1.5 + relative * attackSamples) << k.attackMs << " ms";
        EXPECT_NEAR(release, releaseSamples, 1.5 + relative * releaseSamples) << k.releaseMs << " ms";
    }
}

TYPED_TEST(CompressorRmsTest, SampleRateChangeKeepsAllThreeTimes)
{
    using T = typename TypeParam::Sample;
    qvxCompressorRMS<T, TypeParam::kQ> a, b;
    a.setAttack(T(7));
    a.setRelease(T(77));
    a.setWindow(T(3));
    a.setSampleRate(T(96000));
    b.setSampleRate(T(96000));
    b.setAttack(T(7));
    b.setRelease(T(77));
    b.setWindow(T(3));
    EXPECT_EQ(a.getSampleRate(), T(96000));
    EXPECT_EQ(a.getWindow(), T(3));
    for (auto* c : {&a, &b})
    {
        c->setThreshold(T(-20));
        c->setRatio(T(0.5));
    }
    for (int i = 0; i < 5000; ++i)
    {
        const T key = static_cast<T>(0.5 + 0.4 * std::sin(i * 0.01));
        ASSERT_EQ(a.computeGain(key), b.computeGain(key));
    }
}

TYPED_TEST(CompressorRmsTest, BadKeysAndTimesKeepTheOutputFinite)
{
    using T = typename TypeParam::Sample;
    const T nan = std::numeric_limits<T>::quiet_NaN();
    const T inf = std::numeric_limits<T>::infinity();
    qvxCompressorRMS<T, TypeParam::kQ> c;
    c.setThreshold(T(-20));
    c.setRatio(T(0.25));
    c.setAttack(T(-5));
    c.setRelease(T(0));
    c.setWindow(T(-1));
    // Huge samples (their squares overflow the float engine), NaN, infinity and negative keys.
    for (T x : {T(1e20), T(-3e30), std::numeric_limits<T>::max() / 2})
    {
        T l = x, r = x;
        c.process(l, r);
        EXPECT_TRUE(std::isfinite(l) && std::isfinite(r)) << x;
        EXPECT_LE(std::fabs(l), std::fabs(x));
    }
    for (T key : {nan, inf, -inf, T(-1)})
        EXPECT_TRUE(std::isfinite(c.computeGain(key))) << key;
    c.setAttack(nan);
    c.setRelease(nan);
    EXPECT_TRUE(std::isfinite(c.computeGain(nan)));

    // After the bad samples an ordinary signal is compressed as before.
    c.setAttack(T(10));
    c.setRelease(T(100));
    c.setWindow(T(5));
    const T a = T(1); // 0 dB, 20 dB over the threshold
    T gain = 0;
    for (int i = 0; i < 44100; ++i)
        gain = c.computeGain(a * a);
    EXPECT_NEAR(toDb(gain), staticGainDb(0, -20, 4), 0.1);

    // A NaN threshold measures no excess and leaves the state usable.
    c.setThreshold(nan);
    for (int i = 0; i < 44100; ++i)
        gain = c.computeGain(a * a);
    EXPECT_NEAR(gain, T(1), 1e-3);
    c.setThreshold(T(-20));
    for (int i = 0; i < 44100; ++i)
        gain = c.computeGain(a * a);
    EXPECT_NEAR(toDb(gain), staticGainDb(0, -20, 4), 0.1);
}
