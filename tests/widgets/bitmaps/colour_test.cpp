// The colour model: the HSL conversion round trip over every colour, its
// fixed points, and the whole-bitmap colour operations.
#include "tests/widgets/bitmaps/bitmapTestSupport.h"

#include <cmath>
#include <cstdlib>

using namespace qvxBitmapTest;

// Checks the colour arithmetic at three levels: single colours through the static conversion and
// mixing functions, whole bitmaps changed in place, and weighted sampling of one pixel's
// surroundings. The bitmap tests fill a small bitmap, run one operation and read pixels back
// through px, whose channels come in the order blue, green, red, alpha, while wxColour takes red
// first. Expected values are worked out by hand where truncation or clamping decides the result,
// and a tolerance of 1 is allowed where a colour passes through floating-point HSL. Several tests
// reuse one bitmap from step to step, so the order of their calls matters.
TEST(Colour, EveryColourRoundTripsThroughHSL)
{
    int worst = 0;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                float h, s, l;
                qvxBitmap::colourToHSL(wxColour(r, g, b), &h, &s, &l);
                const wxColour back = qvxBitmap::colourFromHSL(h, s, l, 1.0f);
                // Only the largest error of any channel is kept, so the 16,777,216 colours lead to
                // one assertion instead of three for each.
                worst = std::max({worst, std::abs(back.Red() - r), std::abs(back.Green() - g),
                                  std::abs(back.Blue() - b)});
            }
    EXPECT_LE(worst, 1);
}

TEST(Colour, FixedPointsOfTheModel)
{
    // Greys, black included, report hue 0, while pure red reports 1. Black also reports full
    // saturation, although its lightness is 0.
    struct Case {
        wxColour colour;
        float h, s, l;
    } cases[] = {
        {wxColour(0, 0, 0), 0.0f, 1.0f, 0.0f},
        {wxColour(128, 128, 128), 0.0f, 0.0f, 128 / 255.0f},
        {wxColour(255, 0, 0), 1.0f, 1.0f, 0.5f},              // red ends the circle
        {wxColour(0, 255, 0), 1 / 3.0f, 1.0f, 0.5f},
        {wxColour(0, 0, 255), 2 / 3.0f, 1.0f, 0.5f},
        {wxColour(255, 255, 0), 1 / 6.0f, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        float h, s, l;
        qvxBitmap::colourToHSL(c.colour, &h, &s, &l);
        EXPECT_NEAR(h, c.h, 1e-6) << c.colour.GetAsString().utf8_str();
        EXPECT_NEAR(s, c.s, 1e-6);
        EXPECT_NEAR(l, c.l, 1e-6);
    }
    // Hue 0 gives the same red that colourToHSL reports as hue 1, so both ends of the circle
    // convert back alike.
    EXPECT_EQ(qvxBitmap::colourFromHSL(0, 1, 0.5f, 1), wxColour(255, 0, 0));
    // Hue wraps by whole turns: 1.25 and -0.75 both land on 0.25. Saturation is clamped instead,
    // so 2.0 acts as 1.0, and NaN in all three gives black.
    EXPECT_EQ(qvxBitmap::colourFromHSL(1.25f, 0.7f, 0.4f, 1), qvxBitmap::colourFromHSL(0.25f, 0.7f, 0.4f, 1));
    EXPECT_EQ(qvxBitmap::colourFromHSL(-0.75f, 0.7f, 0.4f, 1), qvxBitmap::colourFromHSL(0.25f, 0.7f, 0.4f, 1));
    EXPECT_EQ(qvxBitmap::colourFromHSL(0.4f, 2.0f, 0.4f, 1), qvxBitmap::colourFromHSL(0.4f, 1.0f, 0.4f, 1));
    EXPECT_EQ(qvxBitmap::colourFromHSL(NAN, NAN, NAN, 1), wxColour(0, 0, 0));
    // A grey has no hue: more saturation turns it toward red.
    const wxColour toward = qvxBitmap::adjustSaturation(wxColour(100, 100, 100), 0.5f);
    EXPECT_GT(toward.Red(), toward.Green());
    EXPECT_EQ(toward.Green(), toward.Blue());
    // The weight belongs to the first colour, and the result is truncated: 255 * 0.5 = 127.5
    // becomes 127.
    EXPECT_EQ(qvxBitmap::mixColours(wxColour(0, 0, 0), wxColour(255, 255, 255), 0.5f), wxColour(127, 127, 127));
    EXPECT_EQ(qvxBitmap::mixColours(wxColour(1, 2, 3), wxColour(255, 255, 255), 1.0f), wxColour(1, 2, 3));
}

TEST(Colour, WholeBitmapOperations)
{
    qvxBitmap b(4, 4);
    randomize(b, 9);
    const qvxBitmap original(b);

    qvxBitmap same(original);
    same.modifyHSL(0, 0, 0, 1.0f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(px(same, x, y)[k], px(original, x, y)[k], 1);

    qvxBitmap half(original);
    half.modifyHSL(0, 0, 0, 0.5f);
    qvxBitmap grey(original);
    // A saturation change of -1 removes all colour, so each channel should come out at the pixel's
    // lightness times 255.
    grey.modifyHSL(0, -1, 0, 1.0f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const Px o = px(original, x, y);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(px(half, x, y)[k], o[k] / 2, 1);
            float h, s, l;
            // Px holds blue first, so indices 2, 1, 0 hand wxColour its red, green and blue.
            qvxBitmap::colourToHSL(wxColour(o[2], o[1], o[0]), &h, &s, &l);
            EXPECT_NEAR(px(grey, x, y)[0], int(l * 255), 1);
            EXPECT_EQ(px(grey, x, y)[0], px(grey, x, y)[2]);
            EXPECT_EQ(px(grey, x, y)[3], o[3]);
        }

    qvxBitmap a(1, 1);
    set(a, 0, 0, {10, 20, 30, 255});
    // From here each step starts from the pixel the last one left. Alpha 255 * 0.5 is cut to 127,
    // which is why doubling it next gives 254 and not 255.
    a.scaleChannels(1, 1, 1, 0.5f);
    EXPECT_EQ(px(a, 0, 0), (Px{10, 20, 30, 127}));
    a.scaleAlpha(2.0f);   // multiplies
    EXPECT_EQ(px(a, 0, 0)[3], 254);
    a.setAlpha(0.5f);     // sets
    EXPECT_EQ(px(a, 0, 0)[3], 127);
    // Values outside 0 to 1 are clamped, to 255 here and to 0 below.
    a.setAlpha(2.0f);
    EXPECT_EQ(px(a, 0, 0)[3], 255);
    a.setAlpha(-1.0f);
    EXPECT_EQ(px(a, 0, 0)[3], 0);
    // Inverting takes each colour channel from 255 (10 becomes 245) and leaves alpha at 0.
    ASSERT_TRUE(a.invert());
    EXPECT_EQ(px(a, 0, 0), (Px{245, 235, 225, 0}));
    // The flag decides whether alpha is made opaque: false keeps the 0, true writes 255.
    a.fillColour(wxColour(1, 2, 3), false);
    EXPECT_EQ(px(a, 0, 0), (Px{3, 2, 1, 0}));
    a.fillColour(wxColour(1, 2, 3), true);
    EXPECT_EQ(px(a, 0, 0), (Px{3, 2, 1, 255}));
    a.clear();
    EXPECT_EQ(px(a, 0, 0), (Px{0, 0, 0, 0}));
    qvxBitmap broken(0, 0);
    EXPECT_FALSE(broken.invert());
}

TEST(Colour, ReliefMapsAroundNeutral)
{
    qvxBitmap flat(5, 3);
    fill(flat, {40, 90, 200, 255});
    for (float contrast : {0.5f, 3.0f}) {
        qvxBitmap relief(flat);
        // A flat bitmap has no deviation to amplify, so either contrast gives 127 throughout.
        relief.makeRelief(1.0f, contrast);
        EXPECT_EQ(px(relief, 2, 1), (Px{127, 127, 127, 255}));
    }
    // Two halves, 100 and 200: deviations of +-50 times the contrast.
    qvxBitmap halves(2, 1), face(2, 1);
    set(halves, 0, 0, {100, 100, 100, 255});
    set(halves, 1, 0, {200, 200, 200, 255});
    // The mean is 150, so the halves become 127 - 25 = 102 and 127 + 25 = 152.
    halves.makeRelief(0.0f, 0.5f);
    EXPECT_EQ(px(halves, 0, 0)[0], 102);
    EXPECT_EQ(px(halves, 1, 0)[0], 152);
    fill(face, {60, 60, 60, 9});
    // The map's distance from 127 is added to each colour channel: 60 - 25 = 35 and 60 + 25 = 85.
    // The face keeps its own alpha of 9.
    face.applyRelief(&halves);
    EXPECT_EQ(px(face, 0, 0), (Px{35, 35, 35, 9}));
    EXPECT_EQ(px(face, 1, 0), (Px{85, 85, 85, 9}));
    // A neutral map, a transparent map or a map of another size change nothing.
    qvxBitmap neutral(2, 1), clearMap(2, 1), other(3, 1);
    fill(neutral, {127, 127, 127, 255});
    fill(clearMap, {0, 0, 0, 0});
    const qvxBitmap before(face);
    face.applyRelief(&neutral);
    face.applyRelief(&clearMap);
    face.applyRelief(&other);
    face.applyRelief(nullptr);
    EXPECT_TRUE(samePixels(face, before));
}

TEST(Colour, PixelColourSamplesAWeightedSquare)
{
    qvxBitmap b(5, 5);
    fill(b, {0, 0, 0, 255});
    set(b, 0, 0, {0, 0, 160, 255});
    // Corner, radius 2: 9 pixels inside, the centre weighing 1 and eight
    // others 0.125 each: 160 / 2.
    EXPECT_EQ(qvxBitmap(b).getPixelColour(0, 0, 2), wxColour(80, 0, 0));
    // With radius 1 the black neighbours add no weight, so the pixel's own colour comes back
    // undiluted.
    EXPECT_EQ(b.getPixelColour(0, 0, 1), wxColour(160, 0, 0));
    // Outside with a small radius: black, never a read outside the pixels.
    EXPECT_EQ(b.getPixelColour(-1, 0, 0), wxColour(0, 0, 0));
    EXPECT_EQ(b.getPixelColour(5, 5, 1), wxColour(0, 0, 0));
    EXPECT_EQ(b.getPixelColour(100, 100, 3), wxColour(0, 0, 0));
    // A bitmap without pixels answers magenta, which can be told from the black of a position
    // outside.
    EXPECT_EQ(qvxBitmap(0, 0).getPixelColour(0, 0, 1), wxColour(255, 0, 255));
}
