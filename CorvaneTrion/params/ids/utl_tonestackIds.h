// The parameter ids utl_tonestack answers; its setters, its panel and its
// tests name them from here. The model comes from the tone-stack page.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace utl_tonestackIds {
inline constexpr int32_t kBass = CvxStockIds::kBass;      // knob 0..10
inline constexpr int32_t kMid = CvxStockIds::kMid;        // knob 0..10
inline constexpr int32_t kTreble = CvxStockIds::kTreble;  // knob 0..10
}  // namespace utl_tonestackIds
