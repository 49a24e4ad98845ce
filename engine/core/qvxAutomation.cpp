/*
 * Maps parameter values to the host's 0..1 in double precision and bounds the values a host sends
 * back, beside one process-wide atomic switch that these conversions do not consult.
 */
#include "engine/core/qvxAutomation.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/core/qvxSampleUtil.h"

namespace {
std::atomic<bool> g_bAutomationAllowed{true};

float toHostRange(double normalised)
{
    // Tested before the clamp, because std::clamp hands NaN back unchanged.
    if (!std::isfinite(normalised))
        return 0.5f;
    return float(std::clamp(normalised, 0.0, 1.0));
}
}

bool qvxIsAutomationAllowed()
{
    return g_bAutomationAllowed.load();
}

void qvxSetAutomationAllowed(bool allowed)
{
    g_bAutomationAllowed.store(allowed);
}

float qvxHostNormalisedFloat(float value, float minimum, float maximum)
{
    if (maximum == minimum)
        return std::isfinite(value) ? 0.0f : 0.5f;
    return toHostRange((double(value) - minimum) / (double(maximum) - minimum));
}

float qvxHostNormalisedInt(int32_t value, int32_t minimum, int32_t maximum)
{
    if (maximum == minimum)
        return 0.0f;
    // For a range of 0..4, value 2 gives 2.1 / 4 = 0.525, which scales back to 2.1 and rounds down
    // to 2; value 4 gives 1.025, held at 1.
    return toHostRange((double(value) + double(0.1f) - minimum) / (double(maximum) - minimum));
}

bool qvxTakeHostValue(float& value)
{
    return qvxTakeHostUnits(value, 0.0f, 1.0f);
}

bool qvxTakeHostUnits(float& value, float minimum, float maximum)
{
    if (!std::isfinite(value))
        return false;
    value = qvxSanitizedFloat(value);
    // A range given upside down is held the same way; one of no width is a
    // parameter given no range, and holds nothing.
    if (minimum != maximum)
        value = std::clamp(value, std::min(minimum, maximum), std::max(minimum, maximum));
    return true;
}
