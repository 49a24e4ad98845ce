// The drive knob of power_01 and power_02: a log-taper fraction of the first
// triode's signal.
#pragma once

#include <algorithm>

#include "dsp/filters/qvxcTaper.h"

// The taper's logarithm has no value past a knob of 12, and its fraction
// grows past 1 beyond 10: a stored drive outside the knob's range (from a
// corrupt record or an automation glitch) is taken at the nearest end.
template <typename T>
T powerDriveGain(float sanitisedDrive)
{
    return T(getLogTaper5(T(std::clamp(sanitisedDrive, 0.0f, 10.0f)) / T(10)));
}
