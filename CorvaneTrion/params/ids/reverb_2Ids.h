// The parameter ids reverb_2 answers; its setters, its panel and its tests
// name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace reverb_2Ids {
inline constexpr int32_t kReverbLength = CvxStockIds::kReverbLength;  // ms
inline constexpr int32_t kReverbAmount = CvxStockIds::kReverbAmount;  // wet share, percent
inline constexpr int32_t kPreDelay = CvxStockIds::kDelay;             // ms
inline constexpr int32_t kDepth = CvxStockIds::kDepth;                // the tail's modulation, 0 .. 10
inline constexpr int32_t kDamping = CvxStockIds::kThreshold1;         // 0 .. 10
}  // namespace reverb_2Ids
