// The parameter ids both rack reverbs answer (fx_02 and reverb_2), named
// once here for the frame they share.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace rackReverbIds {
inline constexpr int32_t kReverbLength = CvxStockIds::kReverbLength;  // ms
inline constexpr int32_t kReverbAmount = CvxStockIds::kReverbAmount;  // wet share, percent
inline constexpr int32_t kPreDelay = CvxStockIds::kDelay;             // ms
}  // namespace rackReverbIds
