// The parameter ids pre_03 answers; its setters, its panel and its tests
// name them from here. The tone and level ids are every generic preamp's
// (qvxcGenericPreampIds).
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/qvxcGenericPreampIds.h"

namespace pre_03Ids {
using namespace qvxcGenericPreampIds;
inline constexpr int32_t kGain1 = CvxStockIds::kGainType1;            // "Gain type 1": channel I volume 0..10
inline constexpr int32_t kGain2 = CvxStockIds::kGainType2;            // "Gain type 2": channel II volume 0..10
inline constexpr int32_t kTremoloDepth = CvxStockIds::kTremoloDepth;  // 0..10
inline constexpr int32_t kTremoloSpeed = CvxStockIds::kTremoloSpeed;  // cycles per second
}  // namespace pre_03Ids
