// The pedals' output level: exp(dB / 8.656), silence for the lowest float.
// A damaged record (or a negative drive knob that the level follows) can ask
// for any level; more than +96 dB is never applied, so the output stays finite.
#pragma once

#include <algorithm>

#include "base/core/qvxSampleUtil.h"

template <typename T>
T stompLevel(T dB)
{
    if (dB == T(qvxSilenceDb))
        return T(0);
    return qvxDbToLin(std::min(dB, T(96)));
}
