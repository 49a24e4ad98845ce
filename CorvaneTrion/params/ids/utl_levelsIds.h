// The parameter ids utl_levels answers; its setters, its panel and its tests
// name them from here. Readings are in dB.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace utl_levelsIds {
inline constexpr int32_t kOutputLevel = CvxStockIds::kOutputLevel;  // dB
inline constexpr int32_t kMeter1 = 129;                             // read only: channel 1's block meter
inline constexpr int32_t kMeter2 = 130;                             // read only
inline constexpr int32_t kResetHeldMaximum = 131;                   // set only, whatever the value
inline constexpr int32_t kHeldMaximum = 133;  // read only: the largest input sample since the reset
}  // namespace utl_levelsIds
