// The parameter ids flanger answers; its setters, its panel and its tests name
// them from here. The controls are stage A's; the delay, feedback, speed and
// depth move stage B too, at its ratios, and kMix2 is stage B's own mix.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace flangerIds {
inline constexpr int32_t kOutputLevel = CvxStockIds::kCompressorOutputLevel;  // dB; 3 is unity
inline constexpr int32_t kDelay = CvxStockIds::kDelay;                        // ms
inline constexpr int32_t kMix = CvxStockIds::kDryWetMix;                      // stage A's dry/wet, percent
inline constexpr int32_t kFeedback = CvxStockIds::kFeedback;
inline constexpr int32_t kSpeed = CvxStockIds::kSpeed;
inline constexpr int32_t kDepth = CvxStockIds::kDepth;
inline constexpr int32_t kStereoWidth = CvxStockIds::kStereoWidth;
inline constexpr int32_t kFilterColoring = CvxStockIds::kFilterColoring;
inline constexpr int32_t kMix2 = CvxStockIds::kDryWetMix2;  // stage B's dry/wet, percent
}  // namespace flangerIds
