// The parameter ids power_05 answers; its setters, its panel and its tests
// name them from here. The output level and the presence answer to two ids
// each: the one its panel sends and the other row the host lists.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace power_05Ids {
inline constexpr int32_t kMaster = CvxStockIds::kPowerAmpDrive;              // 0..10; the host's "Power amp drive" row
inline constexpr int32_t kOutputLevel = CvxStockIds::kOutputLevel;           // dB, the host's "Output level" row
inline constexpr int32_t kOutputAdjust = CvxStockIds::kPowerampOutputLevel;  // dB, the panel's knob; the same field
inline constexpr int32_t kPresence = CvxStockIds::kPresence;                 // 0..10, the panel's knob
inline constexpr int32_t kAmpPresence = CvxStockIds::kAmpPresence;  // 0..10, the "Amp Presence" row; the same field
}  // namespace power_05Ids
