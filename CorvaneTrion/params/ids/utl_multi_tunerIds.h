// The parameter ids utl_multi_tuner answers; its setters, its panel and its
// tests name them from here. Each string, lowest first, has three: its
// target note (int, whose text is the note's name), its deviation in cents
// and its clarity, the peak ratio of its band. The target is set and read,
// the rest read only; all of them answer false.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace utl_multi_tunerIds {
inline constexpr int32_t kMute = CvxStockIds::kEnableFeature1;  // bool; stored as 2006 or 0
// bool, the panel's noise request: not set, reads false
inline constexpr int32_t kNoise = CvxStockIds::kEnableFeature2;
inline constexpr int32_t kReferenceA = 177;  // Hz
inline constexpr int32_t kTarget[6] = {212, 214, 216, 218, 220, 222};
inline constexpr int32_t kCents[6] = {211, 213, 215, 217, 219, 221};
inline constexpr int32_t kClarity[6] = {223, 224, 225, 226, 227, 228};
}  // namespace utl_multi_tunerIds
