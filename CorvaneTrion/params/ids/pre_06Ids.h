// The parameter ids pre_06 answers; its setters, its panel and its tests
// name them from here. The tone and level ids are every generic preamp's
// (qvxcGenericPreampIds).
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/qvxcGenericPreampIds.h"

namespace pre_06Ids {
using namespace qvxcGenericPreampIds;
// "Gain type 1", knob 0..10: the pot before the second stage
inline constexpr int32_t kGain1 = CvxStockIds::kGainType1;
inline constexpr int32_t kGain2 = CvxStockIds::kGainType2;  // "Gain type 2", knob 0..10: the pot after it
}  // namespace pre_06Ids
