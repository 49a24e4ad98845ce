// Host automation shared by every engine of the process: the process-wide
// switch, and the rules by which values cross between parameter units and
// the host's normalised 0..1.
#pragma once

#include <cstdint>

// The process-wide switch, on at start. Only the VST 2 plug-in clears it,
// when it learns that it runs under the RTAS shell; each engine still asks
// its own "enable automation" option too.
bool qvxIsAutomationAllowed();
void qvxSetAutomationAllowed(bool allowed);

// A float in parameter units as the host sees it: (value - minimum) /
// (maximum - minimum), held within 0..1. A range of no width answers 0, a
// value that is not finite 0.5.
float qvxHostNormalisedFloat(float value, float minimum, float maximum);
// An integer as the host sees it: 0.1 above the value, so that the host's
// value scaled back and rounded down lands on the same integer, held within
// 0..1. A range of no width answers 0.
float qvxHostNormalisedInt(int32_t value, int32_t minimum, int32_t maximum);
// A normalised value that came from the host: false for infinity and NaN;
// any other is held within 0..1, and a denormal becomes 0. A value beyond
// the range would be scaled past the parameter's ends into the module's
// record (a large one as infinity) and answered to the host as it came.
bool qvxTakeHostValue(float& value);
// A value in parameter units that came from the host: false for infinity
// and NaN; any other is held within minimum..maximum (unless the range has
// no width: a parameter given none), and a denormal becomes 0.
bool qvxTakeHostUnits(float& value, float minimum, float maximum);
