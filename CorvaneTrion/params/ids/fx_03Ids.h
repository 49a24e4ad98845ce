// The parameter ids fx_03 answers; its setters, its panel and its tests name
// them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace fx_03Ids {
inline constexpr int32_t kFromFrequency = CvxStockIds::kFromFrequency;  // Hz
inline constexpr int32_t kToFrequency = CvxStockIds::kToFrequency;      // Hz
inline constexpr int32_t kLfoRate = CvxStockIds::kLfoRate;              // Hz
inline constexpr int32_t kFeedback = CvxStockIds::kFeedback;
inline constexpr int32_t kDepth = CvxStockIds::kDepth;  // the wet share, 0..10
inline constexpr int32_t kStereoWidth = CvxStockIds::kStereoWidth;
inline constexpr int32_t kFilterAmount = CvxStockIds::kFilterAmount;  // the colouring filter's band gain, dB
inline constexpr int32_t kSine = 185;                                 // bool: true the SINE sweep, false the RAMP
}  // namespace fx_03Ids
