// The parameter ids amp_09 answers besides the tone, presence and
// output-level ids every generic amplifier shares (qvxcGenericAmpIds); its
// setters, its panel and its tests name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace amp_09Ids {
inline constexpr int32_t kGain1 = CvxStockIds::kGainType1;            // the Normal channel's volume, 0..10
inline constexpr int32_t kGain2 = CvxStockIds::kGainType2;            // the Tremolo channel's
inline constexpr int32_t kGain3 = CvxStockIds::kGainType3;            // the Brilliant channel's
inline constexpr int32_t kTremoloDepth = CvxStockIds::kTremoloDepth;  // 0..10
inline constexpr int32_t kTremoloSpeed = CvxStockIds::kTremoloSpeed;  // 0..10: 2 + speed / 2 Hz
}  // namespace amp_09Ids
