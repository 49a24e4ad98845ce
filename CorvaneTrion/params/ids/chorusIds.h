// The parameter ids chorus answers; its setters, its panel and its tests name
// them from here. Both voices take every one.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace chorusIds {
inline constexpr int32_t kDelay = CvxStockIds::kDelay;    // base delay, ms
inline constexpr int32_t kMix = CvxStockIds::kDryWetMix;  // dry/wet, percent
inline constexpr int32_t kFeedback = CvxStockIds::kFeedback;
inline constexpr int32_t kSpeed = CvxStockIds::kSpeed;
inline constexpr int32_t kDepth = CvxStockIds::kDepth;
inline constexpr int32_t kStereoWidth = CvxStockIds::kStereoWidth;
inline constexpr int32_t kFilterColoring = CvxStockIds::kFilterColoring;
}  // namespace chorusIds
