// The parameter ids fx_02 answers; its setters, its panel and its tests name
// them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace fx_02Ids {
inline constexpr int32_t kReverbLength = CvxStockIds::kReverbLength;  // ms
inline constexpr int32_t kReverbAmount = CvxStockIds::kReverbAmount;  // wet share, percent
inline constexpr int32_t kPreDelay = CvxStockIds::kDelay;             // ms
inline constexpr int32_t kEchoFeedback = CvxStockIds::kFeedback;      // 0 .. 10
inline constexpr int32_t kEchoAmount = CvxStockIds::kEchoAmount;      // dB
inline constexpr int32_t kEchoTime = 70;                              // ms
}  // namespace fx_02Ids
