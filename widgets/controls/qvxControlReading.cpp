#include "widgets/controls/qvxControlReading.h"

#include "widgets/controls/qvxControl.h"

#include <cmath>

namespace {

float rawReading(const qvxControl& c)
{
    return c.m_reversed ? c.positionToValue(1.0f - c.getPosition()) : c.fValue;
}

// floor(v) within ceil(fMin)..floor(fMax): the upper bound first, the lower
// one last. Written as comparisons that a NaN fails, so a NaN ends at a bound.
float wholeWithin(const qvxControl& c, float v)
{
    float n = std::floor(v);
    const float top = std::floor(c.fMax), bottom = std::ceil(c.fMin);
    if (!(n <= top))
        n = top;
    if (!(n >= bottom))
        n = bottom;
    return n;
}

}  // namespace

float knobReading(const qvxControl& c)
{
    const float v = rawReading(c);
    return c.integerMode() ? wholeWithin(c, v) : v;
}

float wholeReading(const qvxControl& c)
{
    return wholeWithin(c, rawReading(c));
}

void showWhole(qvxControl& c, int n)
{
    c.setValue(float(n) + (c.INTEGER_LOCKED ? 0.5f : 0.00001f));
}
