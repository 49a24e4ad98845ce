#include "dsp/dynamics/qvxcSimpleCompressor.h"

#include <gtest/gtest.h>

#include "tests/support/qvxBothEngines.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
template <typename E>
class SimpleCompressorTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(SimpleCompressorTest, Engines);

constexpr double kStep = 20.0 / 2048.0;

double thresholdLevel(double thresholdDb)
{
    return std::exp(thresholdDb / 8.656);
}

// The static curve as published for this compressor, and its gain f(x) / x.
double curve(double x, double threshold, double k)
{
    if (x <= threshold)
        return x;
    const double inverse = k == 0 ? 1.0 : 1.0 / k;
    return threshold + std::log((x - threshold) * k + 1) * inverse;
}

double toDb(double gain)
{
    return 20.0 * std::log10(gain);
}

template <typename T, int Q>
void prepare(qvxcSimpleCompressor<T, Q>& c, float thresholdDb, float k, float timeMs, double fs = 44100,
             bool resetLevel = true)
{
    const qvxcSimpleCompressorParams p{thresholdDb, k, timeMs};
    c.prepare(static_cast<T>(fs), &p, resetLevel);
}

// Samples until the level first crosses the given fraction of the way from start to end.
template <typename T, int Q>
int stepTime(qvxcSimpleCompressor<T, Q>& c, T input, double start, double end, double fraction)
{
    const double target = start + fraction * (end - start);
    for (int i = 1; i < 1000000; ++i)
    {
        c.processSample(input);
        const double level = c.getLevel();
        if ((end > start && level >= target) || (end < start && level <= target))
            return i;
    }
    return -1;
}
} // namespace

TYPED_TEST(SimpleCompressorTest, WorkedExampleGains)
{
    using T = typename TypeParam::Sample;
    qvxcSimpleCompressor<T, TypeParam::kQ> c;
    prepare(c, -48.0f, 500.0f, 100.0f);
    const double th = thresholdLevel(-48);
    EXPECT_NEAR(th, 0.0039058, 1e-7);
    // The published figures, and the curve evaluated at them.
    EXPECT_NEAR(curve(0.01, th, 500) / 0.01, 0.67018, 1e-5);
    EXPECT_NEAR(curve(1.0, th, 500) / 1.0, 0.016331, 1e-6);
    EXPECT_NEAR(c.transfer(T(0.01)) / T(0.01), 0.67018, 1e-5);
    EXPECT_NEAR(c.transfer(T(1)), 0.016331, 1e-6);
    // The table holds the gain at its entries (1 at level 0) and interpolates between them.
    EXPECT_EQ(c.gainAt(T(0)), T(1));
    for (int i : {1, 2, 50, 102, 103, 2047})
    {
        const double x = i * kStep;
        EXPECT_NEAR(c.gainAt(static_cast<T>(x)), curve(x, th, 500) / x, 2e-6 * (1 + 1 / x)) << "entry " << i;
    }
    EXPECT_NEAR(c.gainAt(T(1)), 0.016331, 1e-6);
    const double g1 = curve(kStep, th, 500) / kStep, g2 = curve(2 * kStep, th, 500) / (2 * kStep);
    const double between = g1 + (0.01 / kStep - 1) * (g2 - g1);
    EXPECT_NEAR(c.gainAt(T(0.01)), between, 1e-5);
}

TYPED_TEST(SimpleCompressorTest, SteadyStateFollowsTheStaticCurve)
{
    using T = typename TypeParam::Sample;
    for (float thresholdDb : {-48.0f, -12.0f, 0.0f, qvxSilenceDb})
        for (float k : {0.0f, 5.0f, 500.0f, 5000.0f})
            for (double level : {0.002, 0.05, 0.1, 0.3, 0.7, 1.5, 3.0, 8.0, 15.0})
            {
                const double th = thresholdDb == qvxSilenceDb ? 0.0 : thresholdLevel(thresholdDb);
                // Within a few entries of the knee the table's straight segments
                // cut the corner; that is the table's resolution, not the curve.
                if (std::fabs(level - th) < 3 * kStep)
                    continue;
                qvxcSimpleCompressor<T, TypeParam::kQ> c;
                prepare(c, thresholdDb, k, 10.0f);
                T out = 0;
                for (int i = 0; i < 4410; ++i)
                    out = c.processSample(static_cast<T>(level));
                const double want = curve(level, th, k) / level;
                if (want == 0) // a hard limit at 0: nothing passes
                    EXPECT_EQ(out, T(0));
                else
                    EXPECT_NEAR(toDb(out / level), toDb(want), 0.1)
                        << "threshold " << thresholdDb << " dB, k " << k << ", level " << level;
            }
}

TYPED_TEST(SimpleCompressorTest, AttackAndReleaseOnALevelStep)
{
    using T = typename TypeParam::Sample;
    struct Case
    {
        float timeMs;
        double fs;
    };
    for (const Case& k : {Case{100, 44100}, Case{50, 44100}, Case{10, 96000}, Case{500, 48000}})
    {
        qvxcSimpleCompressor<T, TypeParam::kQ> c;
        prepare(c, -16.0f, 5000.0f, k.timeMs, k.fs);
        // One pole at 1000 / time Hz: its time constant is time / 6.283 ms. The
        // zero at -0.12 moves the step response by a fraction of a sample.
        const double p = std::exp(-6.283 * (1000.0 / k.timeMs) / k.fs);
        const double expected = std::log(1.12 / (std::exp(1.0) * (p + 0.12))) / std::log(p);
        const T loud = T(0.8), soft = T(0.3);
        // From rest the level climbs with the input to its first peak. A step
        // from a settled level to less than four times it, with no release
        // before it, is no new note: the detector takes it as a one pole.
        c.processSample(soft);
        EXPECT_EQ(double(c.getLevel()), double(soft));
        c.processSample(T(0.29));   // past the peak
        for (int i = 0; i < 60 * expected; ++i)
            c.processSample(soft);
        const int attack = stepTime(c, loud, 0.3, 0.8, 1 - std::exp(-1.0));
        for (int i = 0; i < 20 * expected; ++i)
            c.processSample(loud);
        const T gainLoud = c.gainAt(c.getLevel());
        EXPECT_NEAR(gainLoud, curve(0.8, thresholdLevel(-16), 5000) / 0.8, 1e-4);
        const int release = stepTime(c, soft, 0.8, 0.3, 1 - std::exp(-1.0));
        // The first processed sample is step 0 of the response, so the
        // crossing is counted one sample after the step it happens on.
        EXPECT_NEAR(attack - 1, expected + 0.5, 0.5 + 1e-3 * expected) << k.timeMs << " ms";
        EXPECT_NEAR(release - 1, expected + 0.5, 0.5 + 1e-3 * expected) << k.timeMs << " ms";
        EXPECT_NEAR(expected, k.timeMs / 6.283 * k.fs / 1000, 1.0);
    }
}

TYPED_TEST(SimpleCompressorTest, TimesAtOrBelowZeroActAsTenMilliseconds)
{
    using T = typename TypeParam::Sample;
    for (float bad : {0.0f, -5.0f, -1e30f})
    {
        qvxcSimpleCompressor<T, TypeParam::kQ> a, b;
        prepare(a, -20.0f, 50.0f, bad);
        prepare(b, -20.0f, 50.0f, 10.0f);
        for (int i = 0; i < 2000; ++i)
        {
            const T x = static_cast<T>(std::sin(i * 0.03) * (i % 500 < 250 ? 1.0 : 0.01));
            ASSERT_EQ(a.processSample(x), b.processSample(x)) << bad;
        }
    }
    // update() with a NaN time leaves the detector alone.
    qvxcSimpleCompressor<T, TypeParam::kQ> a, b;
    prepare(a, -20.0f, 50.0f, 3.0f);
    prepare(b, -20.0f, 50.0f, 3.0f);
    a.update(std::numeric_limits<T>::quiet_NaN());
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(a.processSample(T(0.5)), b.processSample(T(0.5)));
}

TYPED_TEST(SimpleCompressorTest, RecordValuesAreSanitised)
{
    using T = typename TypeParam::Sample;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float denormal = 1e-40f;
    struct Case
    {
        qvxcSimpleCompressorParams bad, same;
    };
    const Case cases[] = {
        {{nan, 500.0f, 10.0f}, {0.5f, 500.0f, 10.0f}},
        {{-20.0f, inf, 10.0f}, {-20.0f, 0.5f, 10.0f}},
        {{-20.0f, 500.0f, nan}, {-20.0f, 500.0f, 0.5f}},
        {{-20.0f, denormal, 10.0f}, {-20.0f, 0.0f, 10.0f}},
        {{denormal, 500.0f, 10.0f}, {0.0f, 500.0f, 10.0f}},
    };
    for (const Case& k : cases)
    {
        qvxcSimpleCompressor<T, TypeParam::kQ> a, b;
        a.prepare(T(44100), &k.bad, true);
        b.prepare(T(44100), &k.same, true);
        for (int i = 0; i < 3000; ++i)
        {
            const T x = static_cast<T>(0.9 * std::sin(i * 0.011));
            ASSERT_EQ(a.processSample(x), b.processSample(x));
        }
    }
}

TYPED_TEST(SimpleCompressorTest, HardLimitAndSilentThreshold)
{
    using T = typename TypeParam::Sample;
    qvxcSimpleCompressor<T, TypeParam::kQ> limit;
    prepare(limit, -12.0f, 0.0f, 10.0f);
    const double th = thresholdLevel(-12);
    for (double level : {0.5, 1.0, 4.0})
    {
        T out = 0;
        for (int i = 0; i < 4410; ++i)
            out = limit.processSample(static_cast<T>(level));
        EXPECT_NEAR(out, th, 2e-4) << level; // held at the threshold, up to the table's interpolation
    }
    qvxcSimpleCompressor<T, TypeParam::kQ> all;
    prepare(all, qvxSilenceDb, 500.0f, 10.0f);
    for (int i : {1, 10, 100, 2000})
    {
        const double x = i * kStep;
        EXPECT_NEAR(all.gainAt(static_cast<T>(x)), std::log(1 + 500 * x) / 500 / x, 1e-5);
    }
}

TYPED_TEST(SimpleCompressorTest, ResetLevelOnlyWhenAsked)
{
    using T = typename TypeParam::Sample;
    qvxcSimpleCompressor<T, TypeParam::kQ> c;
    EXPECT_FALSE(c.isPrepared());
    prepare(c, -20.0f, 50.0f, 10.0f);
    EXPECT_TRUE(c.isPrepared());
    for (int i = 0; i < 1000; ++i)
        c.processSample(T(0.5));
    const T level = c.getLevel();
    EXPECT_GT(level, T(0.4));
    prepare(c, -30.0f, 500.0f, 10.0f, 44100, false);
    EXPECT_EQ(c.getLevel(), level);
    prepare(c, -30.0f, 500.0f, 10.0f, 44100, true);
    EXPECT_EQ(c.getLevel(), T(0));
}

TYPED_TEST(SimpleCompressorTest, HugeNaNAndNegativeInputsStayFinite)
{
    using T = typename TypeParam::Sample;
    const T big = std::numeric_limits<T>::max();
    qvxcSimpleCompressor<T, TypeParam::kQ> c;
    prepare(c, -16.0f, 5000.0f, 50.0f);
    for (T x : {T(20), T(-1e6), big, -big})
    {
        for (int i = 0; i < 8000; ++i)
        {
            const T y = c.processSample(x);
            ASSERT_TRUE(std::isfinite(y)) << x;
            ASSERT_LE(std::fabs(y), std::fabs(x));
        }
        EXPECT_NEAR(c.getLevel(), 20, 1e-3); // everything from 20 upwards drives the detector like 20
    }
    c.processSample(std::numeric_limits<T>::quiet_NaN());
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(std::isfinite(c.processSample(T(0.3))));
    EXPECT_TRUE(std::isfinite(c.getLevel()));

    // A negative steepness would have filled the table with NaN; it limits hard instead.
    qvxcSimpleCompressor<T, TypeParam::kQ> negative, hard;
    prepare(negative, -12.0f, -50.0f, 10.0f);
    prepare(hard, -12.0f, 0.0f, 10.0f);
    for (int i = 0; i <= 2048; ++i)
        ASSERT_EQ(negative.gainAt(static_cast<T>(i * kStep)), hard.gainAt(static_cast<T>(i * kStep)));
}

TEST(SimpleCompressorEngines, FloatAndDoubleAgree)
{
    qvxcSimpleCompressor<float, 0> f;
    qvxcSimpleCompressor<double, 1> d;
    const qvxcSimpleCompressorParams p{-30.0f, 500.0f, 20.0f};
    f.prepare(44100.0f, &p, true);
    d.prepare(44100.0, &p, true);
    for (int i = 0; i < 20000; ++i)
    {
        const double x = std::sin(i * 0.05) * (0.5 + 0.45 * std::sin(i * 0.0007));
        ASSERT_NEAR(f.processSample(float(x)), d.processSample(x), 2e-5) << i;
    }
}

// A held tone is no new note: its level stays the one pole's mean of the
// rectified input, 2 / pi of the peak, and the gain the static curve's there.
// Jumps to the tone's peaks, were a period's dip taken for a release, would
// raise the level towards the peak and the gain reduction with it.
TYPED_TEST(SimpleCompressorTest, AHeldToneIsNeverTakenForANewNote)
{
    using T = typename TypeParam::Sample;
    struct Case
    {
        float timeMs;
        double frequency;
    };
    const double fs = 44100, a = 0.5;
    for (const Case& k : {Case{50, 30}, Case{50, 82}, Case{50, 220}, Case{100, 30}, Case{100, 41}, Case{100, 82},
                          Case{100, 1000}, Case{250, 41}, Case{250, 220}})
    {
        qvxcSimpleCompressor<T, TypeParam::kQ> c;
        prepare(c, -48.0f, 500.0f, k.timeMs, fs);
        double levels = 0;
        int counted = 0;
        for (int i = 0; i < int(2 * fs); ++i)
        {
            c.processSample(static_cast<T>(a * std::sin(2 * M_PI * k.frequency * i / fs)));
            if (i >= int(fs))
            {
                levels += double(c.getLevel());
                ++counted;
            }
        }
        EXPECT_NEAR(levels / counted, 2 / M_PI * a, 0.01 * a) << k.timeMs << " ms, " << k.frequency << " Hz";
    }
}
