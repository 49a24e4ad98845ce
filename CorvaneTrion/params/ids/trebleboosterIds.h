// The parameter ids treblebooster answers; its setters, its panel and its
// tests name them from here. Gain and cool have no stock row.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace trebleboosterIds {
inline constexpr int32_t kGain = 149;                                 // knob 0..10
inline constexpr int32_t kCool = 154;                                 // knob 0..10
inline constexpr int32_t kNoiseControl = CvxStockIds::kNoiseControl;  // knob 0..10
}  // namespace trebleboosterIds
