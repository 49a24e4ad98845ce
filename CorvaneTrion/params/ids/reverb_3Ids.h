// The parameter ids reverb_3 answers; its setters, its panel and its tests
// name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace reverb_3Ids {
inline constexpr int32_t kImpulse = 116;   // text: the impulse file's name; setting it loads the file
inline constexpr int32_t kRelative = 118;  // bool: the name is relative to the reverbs folder
inline constexpr int32_t kReverbAmount = CvxStockIds::kReverbAmount;  // wet share, percent; stored as a tenth
}  // namespace reverb_3Ids
