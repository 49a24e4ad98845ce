// Rotated drawing against an independent bilinear sampler, and its refusals.
#include "tests/widgets/bitmaps/bitmapTestSupport.h"

#include <cmath>

using namespace qvxBitmapTest;

namespace {

// Turns the 2W x 2H source about its centre (clockwise on screen for a
// positive angle) and samples it bilinearly with alpha weights, in double.
// Returns false where the sample lies within two pixels of the border.
bool referenceSample(const qvxBitmap& src, int W, int x, int y, double angle, bool shifted, double rgb[3])
{
    const double u = 2.0 * x + (shifted ? 0.5 : 0.0) - W, v = 2.0 * y + (shifted ? 0.5 : 0.0) - W;
    const double c = std::cos(angle), s = std::sin(angle);
    const double X = W + u * c + v * s - 0.5, Y = W - u * s + v * c - 0.5;
    if (!(X >= 2 && X < src.getWidth() - 2 && Y >= 2 && Y < src.getHeight() - 2))
        return false;
    const int ix = int(X), iy = int(Y);
    const double fx = X - ix, fy = Y - iy;
    double sum = 0, acc[3] = {0, 0, 0};
    const double weights[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
    const int dx[4] = {0, 1, 0, 1}, dy[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        const Px p = px(src, ix + dx[i], iy + dy[i]);
        const double w = weights[i] * p[3];
        sum += w;
        for (int k = 0; k < 3; ++k)
            acc[k] += w * p[k];
    }
    for (int k = 0; k < 3; ++k)
        rgb[k] = sum > 0 ? acc[k] / sum : 0;
    return true;
}

}  // namespace

TEST(Rotate, MatchesAnIndependentBilinearSampler)
{
    const int W = 24;
    qvxBitmap src(2 * W, 2 * W), clearOverlay(W, W);
    // A smooth, asymmetric opaque picture, so a wrong turn or offset shows.
    for (int y = 0; y < 2 * W; ++y)
        for (int x = 0; x < 2 * W; ++x)
            set(src, x, y, {(x * 5) % 256, (y * 5) % 256, (x * y) % 256, 255});
    fill(clearOverlay, {0, 0, 0, 0});
    for (double angle : {0.0, M_PI / 2}) {
        qvxBitmap dst(W, W);
        fill(dst, {1, 2, 3, 44});
        ASSERT_TRUE(dst.drawRotated(&src, &clearOverlay, nullptr, float(angle), 1.0f));
        int compared = 0;
        for (int y = 0; y < W; ++y)
            for (int x = 0; x < W; ++x) {
                double rgb[3];
                if (!referenceSample(src, W, x, y, angle, false, rgb)) {
                    EXPECT_EQ(px(dst, x, y), (Px{1, 2, 3, 44})) << x << "," << y;
                    continue;
                }
                ++compared;
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(px(dst, x, y)[k], rgb[k], 1.0) << angle << " " << x << "," << y << " ch " << k;
                EXPECT_EQ(px(dst, x, y)[3], 44);
            }
        EXPECT_GT(compared, W * W / 2);
    }
}

TEST(Rotate, OverlayShadowAndTransparentSource)
{
    const int W = 8;
    qvxBitmap src(2 * W, 2 * W), overlay(W, W), shadow(W, W), dst(W, W);
    fill(src, {200, 200, 200, 255});
    fill(overlay, {10, 20, 30, 255});
    fill(dst, {0, 0, 0, 255});
    ASSERT_TRUE(dst.drawRotated(&src, &overlay, nullptr, 0.3f, 1.0f));
    EXPECT_EQ(px(dst, 4, 4), (Px{10, 20, 30, 255}));   // an opaque overlay wins

    // A transparent source leaves everything, overlay included; a shadow
    // is still laid where the source is transparent.
    fill(src, {200, 200, 200, 0});
    fill(dst, {0, 0, 0, 255});
    ASSERT_TRUE(dst.drawRotated(&src, &overlay, nullptr, 0.0f, 1.0f));
    EXPECT_EQ(px(dst, 4, 4), (Px{0, 0, 0, 255}));
    fill(shadow, {90, 90, 90, 255});
    ASSERT_TRUE(dst.drawRotated(&src, &overlay, &shadow, 0.0f, 1.0f));
    EXPECT_EQ(px(dst, 4, 4), (Px{90, 90, 90, 255}));
}

TEST(Rotate, SizeRulesAndRefusals)
{
    qvxBitmap dst(50, 50), overlay(50, 50), src(100, 101), wide(102, 100);
    fill(src, {5, 5, 5, 255});
    fill(overlay, {0, 0, 0, 0});
    EXPECT_TRUE(dst.drawRotated(&src, &overlay, nullptr, 1.0f, 1.0f));   // 101 / 2 = 50
    EXPECT_FALSE(dst.drawRotated(&wide, &overlay, nullptr, 1.0f, 1.0f));
    EXPECT_FALSE(dst.drawRotated(&src, nullptr, nullptr, 1.0f, 1.0f));
    EXPECT_FALSE(dst.drawRotated(std::shared_ptr<qvxBitmap>(), std::shared_ptr<qvxBitmap>(),
                                 std::shared_ptr<qvxBitmap>(), 1.0f, 1.0f));
    qvxBitmap smallOverlay(49, 50), smallShadow(50, 10);
    EXPECT_FALSE(dst.drawRotated(&src, &smallOverlay, nullptr, 1.0f, 1.0f));
    EXPECT_FALSE(dst.drawRotated(&src, &overlay, &smallShadow, 1.0f, 1.0f));
    EXPECT_FALSE(dst.drawRotated(&src, &overlay, nullptr, NAN, 1.0f));
    EXPECT_FALSE(dst.drawRotated(&src, &overlay, nullptr, 0.0f, NAN));

    // A 4 x 4 source has no sample two pixels inside its border.
    qvxBitmap tiny(2, 2), tinySrc(4, 4), tinyOverlay(2, 2);
    fill(tiny, {1, 1, 1, 1});
    fill(tinySrc, {200, 200, 200, 255});
    fill(tinyOverlay, {0, 0, 0, 0});
    EXPECT_TRUE(tiny.drawRotated(&tinySrc, &tinyOverlay, nullptr, 0.0f, 1.0f));
    EXPECT_EQ(px(tiny, 0, 0), (Px{1, 1, 1, 1}));
    EXPECT_EQ(px(tiny, 1, 1), (Px{1, 1, 1, 1}));
}
