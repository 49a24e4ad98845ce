#pragma once
// A stored setting as a module runs with it. A damaged record can hold any
// word (-3.7e19 as a reverb's room size, 1.2e33 as a wah's overtone level), and a
// module that used it as is gave finite but enormous output, or none. Read
// by the reading rule (NaN and infinity as 0.5) and taken into the control's
// range, it can do no more than the control itself; the record keeps what it
// holds, so a file still reads back as written.

#include <algorithm>

#include "base/core/qvxSampleUtil.h"

inline float qvxStoredInRange(float stored, float lowest, float highest)
{
    return std::clamp(qvxSanitizedFloat(stored), lowest, highest);
}

// A stored level in dB: the silence level stays silence, any other is taken
// into the control's range.
inline float qvxStoredLevelInRange(float stored, float lowest, float highest)
{
    return stored == qvxSilenceDb ? stored : qvxStoredInRange(stored, lowest, highest);
}
