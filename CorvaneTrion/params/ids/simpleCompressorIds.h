// The parameter ids of the shared kernel's settings: compressor_simple and
// the limiter answer them alike, and their own id lists take these names.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace simpleCompressorIds {
inline constexpr int32_t kCompression = CvxStockIds::kCompression;  // knob; the record holds 100 x it, at least 1
inline constexpr int32_t kThreshold = CvxStockIds::kThreshold;      // dB
inline constexpr int32_t kAttack = CvxStockIds::kAttackSpeed;       // ms
inline constexpr int32_t kGainReduction = 120;  // read only, for the panel's meter: written, answered false
}  // namespace simpleCompressorIds
