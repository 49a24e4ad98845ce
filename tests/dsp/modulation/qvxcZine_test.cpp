/*
 * Checks the sine table of both sample types, first as construction leaves it, then as fill(scale,
 * offset) rewrites it.
 */
#include "dsp/modulation/qvxcZine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

TEST(Zine, TablesFollowTheSineWithTheSinglePrecisionStep)
{
    qvxcZine<256, float, 0> f;
    qvxcZine<256, double, 1> d;
    EXPECT_EQ(f.m_table[0], 0.0f);
    EXPECT_EQ(d.m_table[0], 0.0);
    for (int i = 0; i < 256; ++i) {
        EXPECT_NEAR(f.m_table[i], std::sin(2 * M_PI * i / 256), 2e-5) << i; // the float angle drifts
        EXPECT_NEAR(d.m_table[i], std::sin(2 * M_PI * i / 256), 3e-7) << i;
    }
    // the step is float(2 pi / 256), accumulated in each type's own precision
    EXPECT_NEAR(d.m_table[128], -8.74e-8, 0.01e-8);
    // Near pi, sin(pi + e) is about -e, so this entry shows the angle's error: 1.52e-6 in float
    // against 8.74e-8 in double.
    EXPECT_NEAR(f.m_table[128], -1.52e-6, 0.01e-6);
    EXPECT_EQ(f.m_table[64], 1.0f);
    // At the peak an angle error e costs e*e/2: 4.37e-8 gives about 1e-15, which double resolves
    // and float rounds away.
    EXPECT_LT(d.m_table[64], 1.0);
    EXPECT_NEAR(d.m_table[64], 0.999999999999999, 1e-15);
}

TEST(Zine, FillScalesAndShifts)
{
    qvxcZine<256, double, 1> fresh, refilled;
    refilled.fill(0.3, 2.0);
    EXPECT_EQ(refilled.m_table[0], 2.0);
    EXPECT_NEAR(refilled.m_table[64], 2.3, 1e-12);
    refilled.fill(0.0, -0.25);
    for (double v : refilled.m_table)
        EXPECT_EQ(v, -0.25);
    refilled.fill(1.0, 0.0);
    // Bitwise equality after two other fills shows that no earlier contents carry over.
    EXPECT_EQ(std::memcmp(fresh.m_table, refilled.m_table, sizeof fresh.m_table), 0);

    qvxcZine<256, float, 0> f, g;
    g.fill(1.0f, 0.0f);
    EXPECT_EQ(std::memcmp(f.m_table, g.m_table, sizeof f.m_table), 0);
}

} // namespace
