// The parameter ids stereo_delay answers; its setters, its panel and its
// tests name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace stereo_delayIds {
inline constexpr int32_t kDelayLeft = CvxStockIds::kDelay;          // ms
inline constexpr int32_t kDelayRight = CvxStockIds::kDelay2;        // ms
inline constexpr int32_t kLevelLeft = 129;                          // dB
inline constexpr int32_t kLevelRight = 130;                         // dB
inline constexpr int32_t kAmbiance = CvxStockIds::kEnableFeature1;  // bool
// The delays and the levels by side, left then right.
inline constexpr int32_t kDelay[2] = {kDelayLeft, kDelayRight};
inline constexpr int32_t kLevel[2] = {kLevelLeft, kLevelRight};
}  // namespace stereo_delayIds
