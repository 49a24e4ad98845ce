// The parameter ids pre_02 answers; its setters, its panel and its tests
// name them from here. The tone and level ids are every generic preamp's
// (qvxcGenericPreampIds).
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/qvxcGenericPreampIds.h"

namespace pre_02Ids {
using namespace qvxcGenericPreampIds;
inline constexpr int32_t kGain1 = CvxStockIds::kGainType1;  // "Gain type 1", knob 0..10: into the clean path
inline constexpr int32_t kGain2 = CvxStockIds::kGainType2;  // "Gain type 2", knob 0..10: into the drive path
}  // namespace pre_02Ids
