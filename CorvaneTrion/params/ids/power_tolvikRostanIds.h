// The parameter ids power_tolvikRostan answers; its setters, its panel and
// its tests name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace power_tolvikRostanIds {
inline constexpr int32_t kOutputAdjust = CvxStockIds::kPowerampOutputLevel;  // dB, 20 = unity gain; the panel's knob
}  // namespace power_tolvikRostanIds
