// The measurement pages' analysis window against the closed forms of its
// shapes, its reciprocals and normaliser, the trend removal, and the types
// that have no shape.
#include "dsp/measure/qvxAnalysisWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

TEST(AnalysisWindow, HannAndHammingFollowTheirCosineOverNMinusOne)
{
    struct Case {
        int type;
        double a0, a1;
    };
    for (const Case c : {Case{0, 0.54, 0.46}, Case{1, 0.5, 0.5}}) {
        const qvxAnalysisWindow w(8192, c.type, 2.0f);
        ASSERT_EQ(w.count, 8192);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(w.values.data()) % 32, 0u);
        double sum = 0;
        for (int n = 0; n < 8192; ++n) {
            const double want = 2.0 * (c.a0 - c.a1 * std::cos(2 * M_PI * n / 8191.0));
            ASSERT_NEAR(w.values[n], want, 1e-6) << "type " << c.type << " n " << n;
            sum += w.values[n];
        }
        EXPECT_NEAR(w.normaliser, 8192 * 2.0 / sum, 1e-6);
    }
    const qvxAnalysisWindow hann(8192, 1, 1.0f);
    EXPECT_EQ(hann.values[0], 0.0f);
    EXPECT_EQ(hann.values[8191], 0.0f);
    EXPECT_EQ(hann.reciprocals[0], 1.0f);
    EXPECT_EQ(hann.reciprocals[8191], 1.0f);
    EXPECT_NEAR(hann.reciprocals[4096], 1.0 / hann.values[4096], 1e-7);
    EXPECT_NEAR(hann.normaliser, 2.000244, 1e-5);
    const qvxAnalysisWindow hamming(8192, 0, 1.0f);
    EXPECT_NEAR(hamming.values[0], 0.08, 1e-7);
}

TEST(AnalysisWindow, TriangleRampAndTrendRemoval)
{
    const qvxAnalysisWindow triangle(8, 6, 1.0f);
    const float want[8] = {0, 0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f};
    for (int n = 0; n < 8; ++n)
        EXPECT_NEAR(triangle.values[n], want[n], 1e-7) << n;

    // Reversed: zero at the last sample, about 0.05 at the first.
    const qvxAnalysisWindow ramp(1000, 4, 1.0f);
    EXPECT_EQ(ramp.values[999], 0.0f);
    EXPECT_NEAR(ramp.values[0], 5.0 * 0.999 * std::exp(-0.998001 * std::log(100.0)), 1e-5);
    EXPECT_NEAR(ramp.values[999 - 670], 5.0 * 0.67 * std::exp(-0.67 * 0.67 * std::log(100.0)), 1e-5);

    const qvxAnalysisWindow trend(4, 5, 1.0f);
    float x[4] = {1, 2, 3, 4};
    trend.apply(x);
    const float removed[4] = {0, 0.25f, 0.5f, 0.75f};
    for (int n = 0; n < 4; ++n)
        EXPECT_FLOAT_EQ(x[n], removed[n]) << n;
}

// Types without a shape leave the window flat: apply only scales.
TEST(AnalysisWindow, TypesWithoutAShapeStayFlat)
{
    for (int type : {2, 3, 7}) {
        const qvxAnalysisWindow w(16, type, 0.5f);
        std::vector<float> x(16, 3.0f);
        w.apply(x.data());
        for (float v : x)
            EXPECT_EQ(v, 1.5f) << "type " << type;
        EXPECT_FLOAT_EQ(w.normaliser, 1.0f);
    }
}

}  // namespace
