/*
 * Both conversions are linear and clamp last, so out-of-range input lands on the nearest end.
 */
#include "CorvaneTrionGui/panels/frame/qvxRostanDial.h"

#include <algorithm>

float rostanDialToParameter(float dial)
{
    return std::max(0.0f, std::min(10.0f, (dial - 1.0f) * 11.0f / 12.0f));
}

float rostanParameterToDial(float parameter)
{
    return std::max(1.0f, std::min(12.0f, parameter * 12.0f / 11.0f + 1.0f));
}
