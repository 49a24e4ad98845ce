// The parameter ids delay and delay2 answer; their setters, their panel and
// their tests name them from here. delay2 declines the levels of the taps it
// lacks.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace delayIds {
inline constexpr int32_t kMix = CvxStockIds::kDryWetMix;  // dry/wet, percent
inline constexpr int32_t kFeedback = CvxStockIds::kFeedback;
inline constexpr int32_t kDepth = CvxStockIds::kDepth;          // the taps' wobble
inline constexpr int32_t kDelay = CvxStockIds::kDelayTime;      // ms between taps
inline constexpr int32_t kDirectTap = CvxStockIds::kDirectTap;  // tap t's level is kDirectTap + t, 0..10
inline constexpr int32_t kTap1 = CvxStockIds::kTap1;
inline constexpr int32_t kTap2 = CvxStockIds::kTap2;
inline constexpr int32_t kTap3 = CvxStockIds::kTap3;
inline constexpr int32_t kTapTempo = CvxStockIds::kTapTempo;  // bool: one tap, whatever its value
}  // namespace delayIds
