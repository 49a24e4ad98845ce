// What the host sends is taken within the range it was sent in: normalised
// values within 0..1, values in units within the parameter's ends; NaN and
// infinity refused, denormals taken as 0.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/qvxAutomation.h"

namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kDenormal = std::numeric_limits<float>::denorm_min();

struct Case {
    float sent;
    bool taken;
    float value;   // as taken
};

TEST(TakeHostValue, HoldsNormalisedValuesWithinZeroToOne)
{
    const Case cases[] = {
        {0.0f, true, 0.0f},          {0.25f, true, 0.25f},        {1.0f, true, 1.0f},
        {1.0000001f, true, 1.0f},    {1.18765e38f, true, 1.0f},   {-7.0f, true, 0.0f},
        {-3.0e38f, true, 0.0f},      {kDenormal, true, 0.0f},     {-kDenormal, true, 0.0f},
        {kNan, false, 0.0f},         {kInf, false, 0.0f},         {-kInf, false, 0.0f},
    };
    for (const Case& c : cases) {
        float v = c.sent;
        EXPECT_EQ(qvxTakeHostValue(v), c.taken) << c.sent;
        if (c.taken) {
            EXPECT_EQ(v, c.value) << c.sent;
        }
    }
}

TEST(TakeHostValue, HoldsUnitsWithinTheParametersEnds)
{
    struct UnitsCase {
        float sent, minimum, maximum;
        bool taken;
        float value;
    };
    const UnitsCase cases[] = {
        {-6.0f, -32.0f, 32.0f, true, -6.0f},    {50.0f, -32.0f, 32.0f, true, 32.0f},
        {-1e30f, -32.0f, 32.0f, true, -32.0f},  {3.0e38f, 1.0f, 3000.0f, true, 3000.0f},
        {0.5f, 1.0f, 3000.0f, true, 1.0f},      {7.0f, 10.0f, 0.0f, true, 7.0f},   // a range upside down
        {11.0f, 10.0f, 0.0f, true, 10.0f},      {kDenormal, -1.0f, 1.0f, true, 0.0f},
        {0.75f, -1.0f, -1.0f, true, 0.75f},     // a parameter given no range
        {kNan, 0.0f, 10.0f, false, 0.0f},       {-kInf, 0.0f, 10.0f, false, 0.0f},
    };
    for (const UnitsCase& c : cases) {
        float v = c.sent;
        EXPECT_EQ(qvxTakeHostUnits(v, c.minimum, c.maximum), c.taken) << c.sent;
        if (c.taken) {
            EXPECT_EQ(v, c.value) << c.sent << " in " << c.minimum << ".." << c.maximum;
        }
    }
}

}  // namespace
