// The parameter ids the limiter answers; its setters, its panel and its tests
// name them from here. The kernel's settings are the shared kernel's names;
// the panel has no control for the compression.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/simpleCompressorIds.h"

namespace limiterIds {
using simpleCompressorIds::kAttack;
using simpleCompressorIds::kCompression;
using simpleCompressorIds::kGainReduction;
using simpleCompressorIds::kThreshold;
inline constexpr int32_t kOutputLevel = CvxStockIds::kOutputLevel2;  // dB, "Output level 2"
}  // namespace limiterIds
