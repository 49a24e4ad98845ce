// The parameter ids utl_stereo_levels answers; its setters, its panel and its
// tests name them from here. Readings are in dB.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace utl_stereo_levelsIds {
inline constexpr int32_t kOutputLevel = CvxStockIds::kOutputLevel;    // dB, channel 1
inline constexpr int32_t kOutputLevel2 = CvxStockIds::kOutputLevel2;  // dB, channel 2
inline constexpr int32_t kMeter1 = 129;                               // read only: channel 1's block meter
inline constexpr int32_t kMeter2 = 130;                               // read only
inline constexpr int32_t kResetHeldMaxima = 131;                      // set only, whatever the value: both channels
inline constexpr int32_t kHeldMaximum1 = 133;  // read only: channel 1's largest input since the reset
inline constexpr int32_t kHeldMaximum2 = 134;  // read only
}  // namespace utl_stereo_levelsIds
