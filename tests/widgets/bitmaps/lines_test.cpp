// Lines, rectangles and bevels, and the two pixel operations text rests on.
#include "tests/widgets/bitmaps/bitmapTestSupport.h"

using namespace qvxBitmapTest;

namespace {
const Px kGrey{100, 100, 100, 77};
}

TEST(Lines, SamplesCarryTheFractionalRest)
{
    qvxBitmap b(30, 30);
    fill(b, {0, 0, 0, 255});
    b.drawLine(10.0f, 10.0f, 20.0f, 10.0f, wxColour(200, 200, 200), 1.0f);
    for (int x = 10; x < 20; ++x)
        EXPECT_EQ(px(b, x, 10), (Px{200, 200, 200, 255})) << x;
    EXPECT_EQ(px(b, 20, 10), (Px{0, 0, 0, 255}));   // the eleventh sample carries 0

    fill(b, {0, 0, 0, 255});
    b.drawLine(10.0f, 10.0f, 20.5f, 10.0f, wxColour(200, 200, 200), 1.0f);
    EXPECT_EQ(px(b, 20, 10)[0], 100);   // half-way to the line colour

    fill(b, {0, 0, 0, 255});
    b.drawLine(5.0f, 10.5f, 8.0f, 10.5f, wxColour(200, 200, 200), 1.0f);
    EXPECT_EQ(px(b, 6, 10)[0], 100);
    EXPECT_EQ(px(b, 6, 11)[0], 100);

    // Samples on row 0, column 0 or within a pixel of the far borders are dropped.
    fill(b, {0, 0, 0, 255});
    const qvxBitmap kept(b);
    b.drawLine(0.0f, 0.0f, 29.0f, 0.0f, wxColour(255, 255, 255), 1.0f);
    b.drawLine(0.0f, 3.0f, 0.0f, 20.0f, wxColour(255, 255, 255), 1.0f);
    b.drawLine(29.0f, 3.0f, 29.0f, 20.0f, wxColour(255, 255, 255), 1.0f);
    b.drawLine(4.0f, 4.0f, 4.0f, 4.0f, wxColour(255, 255, 255), 1.0f);
    b.drawLine(-1e30f, 5.0f, 1e30f, 5.0f, wxColour(255, 255, 255), 1.0f);
    b.drawLine(NAN, 5.0f, 3.0f, 5.0f, wxColour(255, 255, 255), 1.0f);
    EXPECT_TRUE(samePixels(b, kept));
}

TEST(Lines, PolylineDrawsOneSegmentPerPair)
{
    qvxBitmap b(20, 20), one(20, 20);
    fill(b, {0, 0, 0, 255});
    fill(one, {0, 0, 0, 255});
    const float points[] = {2, 2, 10, 2, 10, 10};
    b.drawPolyline(3, points, wxColour(255, 0, 0), 1.0f, 1, 1);
    one.drawLine(3, 3, 11, 3, wxColour(255, 0, 0), 1.0f);
    one.drawLine(11, 3, 11, 11, wxColour(255, 0, 0), 1.0f);
    EXPECT_TRUE(samePixels(b, one));
    const qvxBitmap kept(b);
    b.drawPolyline(1, points, wxColour(255, 0, 0), 1.0f, 0, 0);
    b.drawPolyline(5, nullptr, wxColour(255, 0, 0), 1.0f, 0, 0);
    EXPECT_TRUE(samePixels(b, kept));
}

TEST(Lines, RectanglesBordersAndCornerFade)
{
    qvxBitmap b(10, 10);
    fill(b, kGrey);
    b.fillRectClipped(wxColour(1, 2, 3), -5, -5, 5, 5, -1, -1, -1, -1);
    EXPECT_EQ(px(b, 4, 4), (Px{3, 2, 1, 77}));
    EXPECT_EQ(px(b, 5, 4), kGrey);
    fill(b, kGrey);
    b.fillRectClipped(wxColour(1, 2, 3), -5, -5, 5, 5, 2, -1, -1, -1);
    EXPECT_EQ(px(b, 1, 0), kGrey);
    EXPECT_EQ(px(b, 2, 0), (Px{3, 2, 1, 77}));

    qvxBitmap dot(1, 1);
    set(dot, 0, 0, kGrey);
    dot.drawBorder(wxColour(9, 8, 7));
    EXPECT_EQ(px(dot, 0, 0), (Px{7, 8, 9, 77}));

    qvxBitmap fade(100, 50);
    fade.fillCornerFade(wxColour(10, 20, 30));
    EXPECT_EQ(px(fade, 0, 0), (Px{30, 20, 10, 255}));
    EXPECT_EQ(px(fade, 30, 40)[3], 0);
    EXPECT_EQ(px(fade, 30, 0)[3], int((1 - 30 / 50.0f) * 255));
}

TEST(Lines, BevelEdgesAsLaidOut)
{
    qvxBitmap b(20, 20);
    fill(b, kGrey);
    b.drawBevel({0, 0, 10, 10}, wxColour(100, 100, 100), false);
    auto touched = [&](int x, int y) { return px(b, x, y) != kGrey; };
    for (int i = 0; i <= 8; ++i) {
        EXPECT_TRUE(touched(i, 0)) << i;   // top
        EXPECT_TRUE(touched(i, 8)) << i;   // bottom, one row above the last
        EXPECT_TRUE(touched(0, i)) << i;   // left
        EXPECT_TRUE(touched(9, i)) << i;   // right
    }
    EXPECT_FALSE(touched(9, 9));
    EXPECT_FALSE(touched(3, 9));
    EXPECT_EQ(px(b, 0, 0)[0], 164);   // light at full weight

    // Light and dark of a near-white base clamp at 255 and sit 64 below.
    fill(b, kGrey);
    b.drawBevel({0, 0, 10, 10}, wxColour(250, 250, 250), false);
    EXPECT_EQ(px(b, 0, 0)[0], 255);
    EXPECT_EQ(px(b, 9, 0)[0], 218);   // the dark right edge starts at w 0.5
    fill(b, kGrey);
    b.drawBevel({0, 0, 10, 10}, wxColour(250, 250, 250), true);
    EXPECT_EQ(px(b, 0, 0)[0], 186);

    // Left of the bitmap: the top edge starts at column 0 with w 1.
    fill(b, kGrey);
    b.drawBevel({-3, 2, 10, 10}, wxColour(100, 100, 100), false);
    EXPECT_EQ(px(b, 0, 2)[0], 164);

    // The left edge lies outside, so column 0 shows the top and bottom alone.
    fill(b, {100, 100, 100, 255});
    b.shadeBevel({-1, 2, 10, 10}, 40);
    EXPECT_EQ(px(b, 0, 2)[0], 60);    // first top pixel darkened by 40
    EXPECT_EQ(px(b, 0, 10)[0], 120);  // first bottom pixel lightened by 20
    EXPECT_EQ(px(b, 0, 2)[3], 255);
    fill(b, {100, 100, 100, 255});
    b.shadeBevel({-1, 2, 10, 10}, -40);
    EXPECT_EQ(px(b, 0, 2)[0], 140);

    // Absurd rectangles stay inside the pixels.
    b.drawBevel({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, wxColour(1, 1, 1), false);
    b.shadeBevel({-5, -5, INT32_MAX, INT32_MAX}, INT32_MAX);
    b.shadeBevel({0, 0, 0, 0}, 40);
}

TEST(Text, TintedBlitAndFillClipEveryOverhang)
{
    qvxBitmap b(4, 4);
    fill(b, kGrey);
    b.fillRect(wxColour(10, 20, 30), -2, -2, 2, 100, 1.0f);
    EXPECT_EQ(px(b, 1, 3), (Px{30, 20, 10, 255}));
    EXPECT_EQ(px(b, 2, 0), kGrey);
    b.fillRect(wxColour(255, 255, 255), 0, 0, 1, 1, 0.5f);
    EXPECT_EQ(px(b, 0, 0), (Px{142, 137, 132, 255}));
    b.fillRect(wxColour(0, 0, 0), 0, 0, 4, 4, NAN);
    EXPECT_EQ(px(b, 0, 0), (Px{142, 137, 132, 255}));

    // Source rectangles reaching past the source are cut, never read outside.
    qvxBitmap glyph(2, 2);
    fill(glyph, {0, 0, 0, 255});
    fill(b, kGrey);
    EXPECT_TRUE(b.blitTinted(&glyph, wxColour(50, 60, 70), 0, 0, 4, 4, 1, 1, 1.0f));
    EXPECT_EQ(px(b, 0, 0), (Px{70, 60, 50, 255}));
    EXPECT_EQ(px(b, 1, 0), kGrey);
    EXPECT_TRUE(b.blitTinted(&glyph, wxColour(50, 60, 70), -1, -1, 4, 4, 0, 0, 0.0f));
    EXPECT_TRUE(b.blitTinted(&glyph, wxColour(50, 60, 70), 0, 0, 4, 4, 5, 5, 1.0f));
    EXPECT_FALSE(b.blitTinted(nullptr, wxColour(), 0, 0, 1, 1, 0, 0, 1.0f));

    qvxBitmap ink(1, 1);
    set(ink, 0, 0, {30, 60, 90, 7});
    ink.darknessToAlpha();
    EXPECT_EQ(px(ink, 0, 0), (Px{0, 0, 0, 195}));
}
