// The parameter ids convolver answers; its setters, its panel and its tests
// name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace convolverIds {
inline constexpr int32_t kImpulse = 116;            // text: the impulse's name; setting it loads the impulse
inline constexpr int32_t kForceDownsampling = 117;  // bool: convolve at half the rate
inline constexpr int32_t kRelative = 118;           // bool: the name lies in the impulses folder
inline constexpr int32_t kHiRes = 119;              // bool: trim the impulse at -48 dB, else -32 dB
inline constexpr int32_t kBassAdjust = CvxStockIds::kBassAdjust;      // dB
inline constexpr int32_t kTrebleAdjust = CvxStockIds::kTrebleAdjust;  // dB
inline constexpr int32_t kStressTypeA = CvxStockIds::kStressTypeA;    // the speaker's logarithmic stress, 0 .. 10
inline constexpr int32_t kStressTypeB = CvxStockIds::kStressTypeB;    // its arctangent stress, 0 .. 10
}  // namespace convolverIds
