// The parameter ids power_03 answers; its setters, its panel and its tests
// name them from here. The output level and the presence answer to two ids
// each: the amplifier's row, which its panel sends, and the stock one.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace power_03Ids {
inline constexpr int32_t kDrive = CvxStockIds::kPowerAmpDrive;               // "Power amp drive", 0..10
inline constexpr int32_t kOutputLevel = CvxStockIds::kOutputLevel;           // dB, the host's "Output level" row
inline constexpr int32_t kOutputAdjust = CvxStockIds::kPowerampOutputLevel;  // dB, the panel's knob; the same field
inline constexpr int32_t kPresence = CvxStockIds::kPresence;                 // 0..10, the stock "Presence" row
inline constexpr int32_t kAmpPresence = CvxStockIds::kAmpPresence;           // 0..10, the panel's knob; the same field
}  // namespace power_03Ids
