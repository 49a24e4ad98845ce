// The parameter ids amp_06 answers besides the tone, presence and
// output-level ids every generic amplifier shares (qvxcGenericAmpIds); its
// setters, its panel and its tests name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace amp_06Ids {
inline constexpr int32_t kDrive = CvxStockIds::kPowerAmpDrive;        // "Power amp drive", 0..10
inline constexpr int32_t kGain1 = CvxStockIds::kGainType1;            // Channel I's volume, 0..10
inline constexpr int32_t kGain2 = CvxStockIds::kGainType2;            // Channel II's
inline constexpr int32_t kTremoloDepth = CvxStockIds::kTremoloDepth;  // 0..10
inline constexpr int32_t kTremoloSpeed = CvxStockIds::kTremoloSpeed;  // 0..10 Hz
}  // namespace amp_06Ids
