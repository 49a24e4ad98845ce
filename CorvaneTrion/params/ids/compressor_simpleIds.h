// The parameter ids compressor_simple answers; its setters, its panel and its
// tests name them from here. The kernel's settings are the shared kernel's
// names.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/simpleCompressorIds.h"

namespace compressor_simpleIds {
using simpleCompressorIds::kAttack;
using simpleCompressorIds::kCompression;
using simpleCompressorIds::kGainReduction;
using simpleCompressorIds::kThreshold;
inline constexpr int32_t kOutputLevel = CvxStockIds::kCompressorOutputLevel;  // dB
}  // namespace compressor_simpleIds
