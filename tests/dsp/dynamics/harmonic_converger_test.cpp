/*
 * Checks how prepare() turns a parameter record into gain, scale and low-pass settings, reading
 * the resulting fields directly and processing no samples. The default gain is tested by formula,
 * not by a fixed figure, and the stored inverse scale must stay the reciprocal of the scale.
 */
#include "dsp/dynamics/qvxcHarmonicConverger.h"

#include <gtest/gtest.h>

#include "tests/support/qvxBothEngines.h"

#include <cmath>
#include <limits>

namespace
{
template <typename E>
class HarmonicConvergerTest : public ::testing::Test
{
};
TYPED_TEST_SUITE(HarmonicConvergerTest, Engines);
} // namespace

TYPED_TEST(HarmonicConvergerTest, DefaultGainFollowsTheDecibelConvention)
{
    // The defaults' level in dB becomes a gain by x = exp(dB / 8.656).
    using T = typename TypeParam::Sample;
    qvxcHarmonicConvergerParams p{};
    qvxcHarmonicConverger<T, TypeParam::kQ>::loadDefaults(&p);
    qvxcHarmonicConverger<T, TypeParam::kQ> c;
    c.prepare(T(44100), &p);
    EXPECT_NEAR(double(c.m_gain), std::exp(double(p.gainDb) / 8.656), 1e-6);
    EXPECT_NEAR(double(c.m_inverseScale * c.m_scale), 1.0, 1e-6);
}

TYPED_TEST(HarmonicConvergerTest, LimitsAndDegenerateRecords)
{
    using T = typename TypeParam::Sample;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        qvxcHarmonicConvergerParams p;
        T lowPassHz, lowPassQ, gain, scale;
    };
    // The scale is 15 times the factor but at least 1.5, so 0.05 gives 1.5 rather than 0.75, and a
    // factor of 0 still has a finite reciprocal. 30000 Hz is capped at 0.49 of the rate, 21609 Hz,
    // and a Q of 0.01 is raised to 0.05. NaN counts as 0.5 in each field, hence a scale of 7.5.
    const Case cases[] = {
        {{6500, 0.7f, -5, 0}, T(6500), T(0.7f), T(std::exp(-5 / 8.656)), T(1.5f)},
        {{6500, 0.7f, -5, 0.05f}, T(6500), T(0.7f), T(std::exp(-5 / 8.656)), T(1.5f)},
        {{6500, 0.7f, -5, -4}, T(6500), T(0.7f), T(std::exp(-5 / 8.656)), T(1.5f)},
        {{6500, 0.01f, qvxSilenceDb, 2}, T(6500), T(0.05f), T(0), T(30)},
        {{30000, 0.7f, 0, 1}, T(0.49f) * T(44100), T(0.7f), T(1), T(15)},
        {{0, 0, 0, 0}, T(0), T(0.05f), T(1), T(1.5f)},
        {{nan, nan, nan, nan}, T(0.5), T(0.5), T(std::exp(0.5 / 8.656)), T(7.5)},
    };
    for (const Case& k : cases)
    {
        qvxcHarmonicConverger<T, TypeParam::kQ> c;
        c.prepare(T(44100), &k.p);
        EXPECT_NEAR(c.m_lowPass.m_frequency, k.lowPassHz, 1e-3) << k.p.lowPassHz;
        EXPECT_EQ(c.m_lowPass.m_q, k.lowPassQ) << k.p.lowPassQ;
        EXPECT_NEAR(c.m_gain, k.gain, 1e-6) << k.p.gainDb;
        EXPECT_NEAR(c.m_scale, k.scale, 1e-5) << k.p.factor;
        EXPECT_NEAR(c.m_inverseScale * c.m_scale, 1, 1e-6);
    }
}
