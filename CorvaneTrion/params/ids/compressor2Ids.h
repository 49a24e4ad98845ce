// The parameter ids compressor2 answers; its setters, its panel and its tests
// name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace compressor2Ids {
inline constexpr int32_t kCompression = CvxStockIds::kCompression;            // R of an R:1 compressor
inline constexpr int32_t kThreshold = CvxStockIds::kThreshold;                // dB
inline constexpr int32_t kAttack = CvxStockIds::kAttackTime;                  // ms
inline constexpr int32_t kRelease = CvxStockIds::kRelease;                    // ms
inline constexpr int32_t kOutputLevel = CvxStockIds::kCompressorOutputLevel;  // dB
inline constexpr int32_t kGainReduction = 120;  // read only, for the panel's meter: written, answered false
}  // namespace compressor2Ids
