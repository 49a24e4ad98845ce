/*
 * Checks the potentiometer taper curves, the table interpolation, the tonestack model list and the
 * convolver order against closed forms and fixed values. The tests share only a NaN constant and
 * change no state, so they can run in any order. Several cases leave the normal travel on purpose,
 * to pin which functions hold their end value there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "dsp/circuit/qvxcConvolverOrder.h"
#include "dsp/circuit/qvxcTonestackParams.h"
#include "dsp/filters/qvxcTaper.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
}

TEST(Taper, LogTapersFollowBaseToTheTwiceRemainingTravel)
{
    struct Case
    {
        float x;
        double base;
        double expected;
    };
    // The expected value is base^(2(1 - x)) with x held to 0..1: 0.75 leaves a quarter of the
    // travel, so 0.1^0.5. NaN counts as 0 and gives 0.1^2 = 0.01.
    const Case cases[] = {
        {0.5f, 0.1, 0.1},     {1.0f, 0.1, 1.0},    {0.0f, 0.1, 0.01},   {0.75f, 0.1, std::pow(0.1, 0.5)},
        {0.25f, 0.1, std::pow(0.1, 1.5)}, {-1.0f, 0.1, 0.01}, {kNaN, 0.1, 0.01}, {2.0f, 0.1, 1.0},
        {0.3f, 1.0, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(getTaperValue(c.x, c.base), c.expected, 1e-7 * c.expected) << c.x << " " << c.base;

    EXPECT_NEAR(getLogTaper03(0.5f), 0.3f, 1e-6f);
    EXPECT_NEAR(getLogTaper01(0.5f), 0.1f, 1e-6f);
    EXPECT_NEAR(getLogTaper03(-1.0f), 0.09f, 1e-6f);
    EXPECT_NEAR(getLogTaper03(0.0f), 0.09f, 1e-6f);
    EXPECT_FLOAT_EQ(getLogTaper03(2.0f), 1.0f);
    EXPECT_NEAR(getLogTaper03(kNaN), 0.09f, 1e-6f);
}

TEST(Taper, LogCurvesOfTheTweedAndFoxPots)
{
    // The curve is 1 - ln(1 + 1000(1 - x)) / ln(1001), so half travel puts 501 in the upper
    // logarithm.
    EXPECT_NEAR(getLogTaper1000(0.5f), 1.0 - std::log(501.0) / std::log(1001.0), 1e-6);
    EXPECT_NEAR(getLogTaper1000(0.5f), 0.1002f, 1e-4f);
    EXPECT_NEAR(getLogTaper5(0.5f), 0.3008f, 1e-4f);
    // The double argument is held to 1e-12, which a result computed in float would miss.
    EXPECT_NEAR(getLogTaper5(0.5), 1.0 - std::log(3.5) / std::log(6.0), 1e-12);
    for (float x : {0.0f, 1.0f})
    {
        EXPECT_NEAR(getLogTaper1000(x), x, 1e-6f);
        EXPECT_NEAR(getLogTaper5(x), x, 1e-6f);
        EXPECT_NEAR(getLogTaper1000(double(x)), double(x), 1e-12);
    }
    // unclamped: a little above 1 exceeds 1
    EXPECT_GT(getLogTaper5(1.1f), 1.0f);
}

TEST(Taper, InterpolateTableBothDirections)
{
    const iARRAY descending[] = {{1, -11.5f}, {0.7f, -14}, {0.5f, -17.4f}, {0.2f, -22.4f}, {0.1f, -26.2f}, {0, -31.2f}};
    EXPECT_FLOAT_EQ(interpolateTable(descending, 6, 1.3f), -11.5f);
    EXPECT_FLOAT_EQ(interpolateTable(descending, 6, -0.2f), -31.2f);
    // Halfway between the points at 0.7 and 0.5: (-14 - 17.4) / 2 = -15.7.
    EXPECT_NEAR(interpolateTable(descending, 6, 0.6f), -15.7f, 1e-5f);
    for (const iARRAY& p : descending)
        EXPECT_FLOAT_EQ(interpolateTable(descending, 6, p.x), p.y);

    const iARRAY ascending[] = {{0, 1600}, {0.1f, 1500}, {0.2f, 1400}, {1, 980}};
    EXPECT_FLOAT_EQ(interpolateTable(ascending, 4, -3.0f), 1600.0f);
    EXPECT_FLOAT_EQ(interpolateTable(ascending, 4, 7.0f), 980.0f);
    EXPECT_NEAR(interpolateTable(ascending, 4, 0.15f), 1450.0f, 1e-3f);
    // The points are unevenly spaced: 0.6 is halfway from 0.2 to 1, giving (1400 + 980) / 2.
    EXPECT_NEAR(interpolateTable(ascending, 4, 0.6f), 1190.0f, 1e-3f);
    for (const iARRAY& p : ascending)
        EXPECT_FLOAT_EQ(interpolateTable(ascending, 4, p.x), p.y);

    // no value for a NaN position or an empty table, and no endless search
    EXPECT_FALSE(std::isnan(interpolateTable(ascending, 4, kNaN)));
    EXPECT_FALSE(std::isnan(interpolateTable(descending, 6, kNaN)));
    EXPECT_EQ(interpolateTable(ascending, 0, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(interpolateTable(ascending, 1, 0.5f), 1600.0f);
}

TEST(TonestackModelList, PositionsIdsAndNames)
{
    ASSERT_EQ(getTonestackModelCount(), 22);
    // Position and id are separate numbers: the first entry has id 9.
    EXPECT_EQ(tonestackModels[0].id, 9);
    EXPECT_STREQ(tonestackModels[0].name, "No tonestack");
    EXPECT_EQ(tonestackModels[21].id, 22);
    EXPECT_STREQ(tonestackModels[21].name, "Tolvik Tierce (Clean)");
    EXPECT_STREQ(tonestackModels[5].name, "Flathill \"Orange\"");
    EXPECT_STREQ(tonestackModels[7].name, "BluesMaker '62");

    std::set<int> ids;
    for (int i = 0; i < getTonestackModelCount(); ++i)
        ids.insert(tonestackModels[i].id);
    EXPECT_EQ(ids.size(), 22u);
    // Ids run from 0 to 22 with 21 left out, so 22 distinct ids fill the 22 positions.
    EXPECT_EQ(ids.count(21), 0u);
    EXPECT_EQ(*ids.begin(), 0);
    EXPECT_EQ(*ids.rbegin(), 22);
}

TEST(ConvolverOrder, AlwaysBlocksOf512)
{
    // The order is a power of two, 2^9 = 512, whatever the rate or a null name.
    EXPECT_EQ(getFFTConvolverOrder(44100.0f, "spring.wav"), 9);
    EXPECT_EQ(getFFTConvolverOrder(96000.0f, nullptr), 9);
}
