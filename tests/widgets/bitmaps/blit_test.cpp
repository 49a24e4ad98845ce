// Compositing blits against a double-precision Porter-Duff reference, and
// the clipping, size rules and resampling of the copies.
#include "tests/widgets/bitmaps/bitmapTestSupport.h"

#include <cmath>
#include <limits>

using namespace qvxBitmapTest;

namespace {

const auto* g_env = ::testing::AddGlobalTestEnvironment(new Headless);

// Straight-alpha "source over" with the colour weight scaled by opacity; the
// result's alpha is the union of coverages and ignores opacity.
Px referenceOver(Px s, Px d, double opacity)
{
    // Example: source 200 at alpha 128 and opacity 0.5 over 100 gives a = 0.251, and 200 * 0.251 +
    // 100 * 0.749 = 125.1, cut to 125. With opacity above 1 the weight a can pass 1 and d's share
    // turns negative, which is why the result is clamped.
    const double a = s[3] / 255.0 * opacity;
    Px out;
    for (int k = 0; k < 3; ++k)
        out[k] = int(std::clamp(std::trunc(s[k] * a + d[k] * (1 - a)), 0.0, 255.0));
    // Two alphas of 128 give (255 * 256 - 16384) / 255 = 191 in whole numbers.
    out[3] = (255 * (s[3] + d[3]) - s[3] * d[3]) / 255;   // exact union of coverages
    return out;
}

Px referenceAdd(Px s, Px d, double opacity)
{
    // Only the alpha of this result is kept; the loop below overwrites the three colours with the
    // destination plus the weighted source.
    Px out = referenceOver(s, d, opacity);
    const double a = s[3] / 255.0 * opacity;
    for (int k = 0; k < 3; ++k)
        out[k] = int(std::clamp(std::trunc(d[k] + s[k] * a), 0.0, 255.0));
    return out;
}

void expectNear(Px got, Px want, int x, int y)
{
    // One step of difference is allowed per channel, since the blit and the double-precision
    // reference may cut fractions differently.
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(got[k], want[k], 1) << "channel " << k << " at " << x << "," << y;
}

}  // namespace

TEST(Blit, MatchesPorterDuffReference)
{
    // 1.7 goes into the reference as it is and only the resulting colours are clamped, so a blit
    // that first limited opacity to 1 would fail here.
    for (float opacity : {1.0f, 0.63f, 0.0f, 1.7f}) {
        qvxBitmap src(16, 16), dst(16, 16);
        randomize(src, 1);
        randomize(dst, 2);
        // The blit changes dst in place, so the reference needs the old pixels. The additive blend
        // below starts from the same copy.
        const qvxBitmap before(dst);
        ASSERT_TRUE(dst.blit(&src, 0, 0, opacity));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                expectNear(px(dst, x, y), referenceOver(px(src, x, y), px(before, x, y), opacity), x, y);

        qvxBitmap sum(before);
        ASSERT_TRUE(sum.blitAdd(&src, 0, 0, opacity));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                expectNear(px(sum, x, y), referenceAdd(px(src, x, y), px(before, x, y), opacity), x, y);
    }
}

TEST(Blit, CrossFadeIsOverOfTheMixedSource)
{
    qvxBitmap a(8, 8), b(8, 8), dst(8, 8);
    randomize(a, 3);
    randomize(b, 4);
    randomize(dst, 5);
    const qvxBitmap before(dst);
    const double t = 0.3, opacity = 0.8;
    // A width and height of -1 take in the whole source: all 64 pixels are checked below.
    ASSERT_TRUE(dst.crossFade(&a, &b, float(t), 0, 0, -1, -1, 0, 0, float(opacity)));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const Px pa = px(a, x, y), pb = px(b, x, y), d = px(before, x, y);
            // Colours and alphas are mixed separately by t, and the mixed alpha then weights the
            // mixed colour. With alphas 255 in A and 0 in B, m is 0.3, yet B's colour still makes
            // up 0.7 of the mix.
            const double m = (t * pa[3] + (1 - t) * pb[3]) / 255.0;
            Px want;
            for (int k = 0; k < 3; ++k)
                want[k] = int(std::clamp(std::trunc((t * pa[k] + (1 - t) * pb[k]) * m * opacity + d[k] * (1 - m * opacity)), 0.0, 255.0));
            // As with the plain blit, opacity is left out of the alpha.
            want[3] = int(std::trunc((1 - (1 - d[3] / 255.0) * (1 - m)) * 255.0));
            expectNear(px(dst, x, y), want, x, y);
        }
    // Weight 1 is A alone, weight 0 is B alone.
    qvxBitmap viaA(before), viaFade(before);
    viaA.blit(&a, 0, 0, 1.0f);
    viaFade.crossFade(&a, &b, 1.0f, 0, 0, -1, -1, 0, 0, 1.0f);
    EXPECT_TRUE(samePixels(viaA, viaFade));
}

TEST(Blit, OpaqueSourceReplacesColourAndOpacityStaysOutOfAlpha)
{
    qvxBitmap src(2, 2), dst(2, 2);
    fill(src, {10, 20, 30, 255});
    fill(dst, {200, 100, 50, 0});
    // The destination's alpha of 0 plays no part in the colour weights; the source replaces the
    // colour because its own alpha is 255.
    dst.blit(&src, 0, 0, 1.0f);
    EXPECT_EQ(px(dst, 1, 1), (Px{10, 20, 30, 255}));
    fill(dst, {200, 100, 50, 0});
    dst.blit(&src, 0, 0, 0.0f);
    // At opacity 0 the old colour stays, but the alpha still rises from 0 to 255.
    EXPECT_EQ(px(dst, 0, 0), (Px{200, 100, 50, 255}));

    // Transparent source pixels leave colour alone in both blends; white at
    // full alpha saturates an additive blend.
    fill(src, {255, 255, 255, 0});
    fill(dst, {1, 2, 3, 9});
    dst.blit(&src, 0, 0, 1.0f);
    dst.blitAdd(&src, 0, 0, 1.0f);
    EXPECT_EQ(px(dst, 0, 0), (Px{1, 2, 3, 9}));
    fill(src, {255, 255, 255, 255});
    dst.blitAdd(&src, 0, 0, 1.0f);
    EXPECT_EQ(px(dst, 0, 0), (Px{255, 255, 255, 255}));
}

TEST(Blit, ClipsNegativeDestinationButNotNegativeSource)
{
    qvxBitmap src(8, 1), dst(8, 1);
    for (int x = 0; x < 8; ++x)
        set(src, x, 0, {x, x, x, 255});
    fill(dst, {99, 99, 99, 255});
    // Clipping at the left edge moves the source origin along: column 0 reads source column 3, the
    // width falls from 8 to 5, and column 4 reads source column 7.
    ASSERT_TRUE(dst.blitRect(&src, -3, 0, 8, 1, 0, 0, 1.0f));
    EXPECT_EQ(px(dst, 0, 0)[0], 3);   // three source columns skipped
    EXPECT_EQ(px(dst, 4, 0)[0], 7);
    EXPECT_EQ(px(dst, 5, 0)[0], 99);  // width shrank by three

    fill(dst, {99, 99, 99, 255});
    // A negative source origin is treated as 0, without moving the destination or cutting the
    // width, so all eight columns are copied straight across.
    ASSERT_TRUE(dst.blitRect(&src, 0, 0, 8, 1, -3, 0, 1.0f));
    EXPECT_EQ(px(dst, 0, 0)[0], 0);   // read from column 0
    EXPECT_EQ(px(dst, 7, 0)[0], 7);

    // Far away or absurd rectangles draw nothing and report success.
    const qvxBitmap kept(dst);
    // Position plus width exceeds 32 bits here, so the clipping must not add them as plain int.
    EXPECT_TRUE(dst.blitRect(&src, INT32_MAX - 1, 0, INT32_MAX, 1, 0, 0, 1.0f));
    EXPECT_TRUE(dst.blitRect(&src, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, 0, 1.0f));
    EXPECT_TRUE(samePixels(dst, kept));
}

TEST(Blit, RefusesUnusableBitmapsSizesAndNonNumbers)
{
    qvxBitmap src(4, 4), dst(4, 4), broken(0, 0), small(2, 2), other(4, 5);
    fill(src, {1, 1, 1, 255});
    const qvxBitmap kept(dst);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(dst.blit(static_cast<const qvxBitmap*>(nullptr), 0, 0, 1.0f));
    EXPECT_FALSE(dst.blit(std::shared_ptr<qvxBitmap>(), 0, 0, 1.0f));
    EXPECT_FALSE(dst.blit(&broken, 0, 0, 1.0f));
    EXPECT_FALSE(broken.blit(&src, 0, 0, 1.0f));
    EXPECT_FALSE(dst.blit(&src, 0, 0, nan));
    EXPECT_FALSE(dst.blitAdd(&src, 0, 0, std::numeric_limits<float>::infinity()));
    EXPECT_FALSE(dst.crossFade(&src, &src, nan, 0, 0, -1, -1, 0, 0, 1.0f));
    // The sources are 4 x 4 and the destination 2 x 2; the fade refuses this instead of clipping.
    EXPECT_FALSE(small.crossFade(&src, &src, 0.5f, 0, 0, -1, -1, 0, 0, 1.0f));   // destination smaller than A
    EXPECT_FALSE(dst.crossFade(&src, &other, 0.5f, 0, 0, -1, -1, 0, 0, 1.0f));  // A and B differ
    // This is the longer overload, with an origin for each source; it refuses unequal sources as
    // well.
    EXPECT_FALSE(dst.crossFade(&src, &other, 0.5f, 0, 0, 4, 4, 0, 0, 0, 0, 1.0f));
    EXPECT_FALSE(small.copyRect(&src, 0, 0, 4, 4, 0, 0));
    // One comparison at the end covers every refused call on dst: a refusal must leave its pixels
    // untouched.
    EXPECT_TRUE(samePixels(dst, kept));
}

TEST(Blit, TwoOriginCrossFadeReadsEachSourceFromItsOwnOrigin)
{
    qvxBitmap a(4, 1), b(4, 1), dst(2, 1);
    for (int x = 0; x < 4; ++x) {
        set(a, x, 0, {10 * x, 0, 0, 255});
        set(b, x, 0, {100 + x, 0, 0, 255});
    }
    // Weight 0 shows B alone. A starts at column 1 and B at 0; clipping one column at the left
    // moves B to 1, giving 101. Had B used A's origin, column 0 would read 102.
    ASSERT_TRUE(dst.crossFade(&a, &b, 0.0f, -1, 0, 3, 1, 1, 0, 0, 0, 1.0f));
    // Both origins move one column with the clip: B from column 1 on.
    EXPECT_EQ(px(dst, 0, 0)[0], 101);
    EXPECT_EQ(px(dst, 1, 0)[0], 102);
}

TEST(Copy, CheckedCopyRefusesRectanglesPastTheSource)
{
    qvxBitmap src(10, 2), dst(10, 2);
    fill(src, {7, 7, 7, 7});
    // Source columns 1 to 10 are asked for, but the last one is 9. The call still returns true and
    // copies nothing, so the pixel must be looked at as well.
    ASSERT_TRUE(dst.copyRectChecked(&src, 0, 0, 10, 2, 1, 0));
    EXPECT_EQ(px(dst, 0, 0), (Px{0, 0, 0, 0}));
    ASSERT_TRUE(dst.copyRectChecked(&src, 0, 0, 10, 2, 0, 0));
    EXPECT_EQ(px(dst, 9, 1), (Px{7, 7, 7, 7}));
}

TEST(Copy, ZoomShrinkAndBoxBlur)
{
    qvxBitmap src(3, 2), big(6, 4), wrong(6, 5);
    randomize(src, 6);
    // Each source pixel becomes a 2 x 2 block, and the destination must be exactly twice the
    // source's size; 6 x 5 is refused below.
    ASSERT_TRUE(big.zoomFrom(&src));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(px(big, x, y), px(src, x / 2, y / 2));
    EXPECT_FALSE(wrong.zoomFrom(&src));

    qvxBitmap five(5, 5), two(2, 2);
    fill(five, {200, 200, 200, 200});
    set(five, 0, 0, {1, 1, 1, 1});
    set(five, 1, 0, {1, 1, 1, 1});
    set(five, 0, 1, {1, 1, 1, 1});
    set(five, 1, 1, {2, 2, 2, 2});
    ASSERT_TRUE(two.shrinkFrom(&five));
    // The block holds 1, 1, 1 and 2, whose mean of 1.25 is stored as 1.
    EXPECT_EQ(px(two, 0, 0), (Px{1, 1, 1, 1}));
    EXPECT_EQ(px(two, 1, 1), (Px{200, 200, 200, 200}));   // row and column 4 unused

    // One bright pixel in a 5 x 5 field: its share of the mean tells how
    // many pixels each window averaged (4 at a corner, 6 on an edge, 9 inside).
    qvxBitmap field(5, 5), blurred(5, 5);
    // 252 divides evenly by 4, 6 and 9, giving 63, 42 and 28, so rounding cannot blur the count.
    for (auto [x, y, count] : {std::tuple{0, 0, 4}, {2, 0, 6}, {2, 2, 9}}) {
        fill(field, {0, 0, 0, 0});
        set(field, x, y, {252, 252, 252, 252});
        ASSERT_TRUE(blurred.boxBlurFrom(&field, 3));
        EXPECT_EQ(px(blurred, x, y)[0], 252 / count) << x << "," << y;
    }
    const qvxBitmap kept(blurred);
    // Size 0 succeeds without writing: blurred keeps the last result and does not become a copy of
    // field.
    EXPECT_TRUE(blurred.boxBlurFrom(&field, 0));
    EXPECT_TRUE(samePixels(blurred, kept));
}
