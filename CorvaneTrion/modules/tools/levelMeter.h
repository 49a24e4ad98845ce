// What the two level meters share: the block meter's ballistics and the
// decibel reading the panels poll.
#pragma once

#include "base/core/qvxSampleUtil.h"

// Instant rise; otherwise 0.9 / 0.1 per block towards the block's peak, so
// the fall's speed follows the block length.
template <typename T>
T levelMeterAfterBlock(T meter, T peak)
{
    return peak > meter ? peak : T(0.9) * meter + T(0.1) * peak;
}

// 8.656 ln(value) above 0; the silence level otherwise.
template <typename T>
float levelMeterDb(T value)
{
    return float(qvxLinToDb(value));
}
