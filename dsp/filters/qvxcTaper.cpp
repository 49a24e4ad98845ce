/*
 * Maps control positions to levels, by exponential and logarithmic curves and by straight-line
 * interpolation in a table.
 */
#include "dsp/filters/qvxcTaper.h"

#include <cmath>

double getTaperValue(float position, double base)
{
    float c = position;
    if (!(c >= 0.0f))
        c = 0.0f;
    else if (!(c <= 1.0f))
        c = 1.0f;
    // This is base^(2 (1 - c)): for base 0.3, position 0 gives 0.09, the middle 0.3 and the top 1.
    return std::exp(2.0 * std::log(base) * (1.0 - static_cast<double>(c)));
}

float getLogTaper03(float x)
{
    return static_cast<float>(getTaperValue(x, 0.3f));
}

float getLogTaper01(float x)
{
    return static_cast<float>(getTaperValue(x, 0.1f));
}

namespace
{
template <typename T>
T logCurve(T x, T k)
{
    // Runs from 0 at x = 0 to 1 at x = 1, and k bends it: for k = 1000 the middle gives about 0.1.
    return T(1) - std::log(k * (T(1) - x) + T(1)) / std::log(k + T(1));
}
}

float getLogTaper1000(float x) { return logCurve<float>(x, 1000.0f); }
double getLogTaper1000(double x) { return logCurve<double>(x, 1000.0); }
float getLogTaper5(float x) { return logCurve<float>(x, 5.0f); }
double getLogTaper5(double x) { return logCurve<double>(x, 5.0); }

float interpolateTable(const iARRAY* table, int count, float x)
{
    if (table == nullptr || count < 1)
        return 0.0f;
    const int last = count - 1;
    const float x0 = table[0].x;
    const float xl = table[last].x;
    // The end points alone decide the direction, so positions must run one way throughout.
    if (xl >= x0)
    {
        if (x <= x0)
            return table[0].y;
        if (x >= xl)
            return table[last].y;
        for (int i = 1; i <= last; ++i)
        {
            if (x <= table[i].x)
            {
                // The point before lies strictly below x here, so in an ordered table the divisor
                // is positive even with repeated positions.
                const float s = (table[i].x - x) / (table[i].x - table[i - 1].x);
                return s * table[i - 1].y + (1.0f - s) * table[i].y;
            }
        }
    }
    else
    {
        if (x >= x0)
            return table[0].y;
        if (x <= xl)
            return table[last].y;
        for (int i = 1; i <= last; ++i)
        {
            if (x >= table[i].x)
            {
                const float s = (x - table[i].x) / (table[i - 1].x - table[i].x);
                return s * table[i - 1].y + (1.0f - s) * table[i].y;
            }
        }
    }
    return table[last].y; // only a NaN position gets here
}
