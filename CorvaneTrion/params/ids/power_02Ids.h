// The parameter ids power_02 answers; its setters, its panel and its tests
// name them from here. The output level answers to two ids: the panel's knob
// and the host's stock row.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace power_02Ids {
inline constexpr int32_t kDrive = CvxStockIds::kPowerAmpDrive;               // "Power amp drive", 0..10
inline constexpr int32_t kOutputLevel = CvxStockIds::kOutputLevel;           // dB, the host's "Output level" row
inline constexpr int32_t kOutputAdjust = CvxStockIds::kPowerampOutputLevel;  // dB, the panel's knob; the same field
inline constexpr int32_t kClean = 121;                                       // switch, a bool
}  // namespace power_02Ids
