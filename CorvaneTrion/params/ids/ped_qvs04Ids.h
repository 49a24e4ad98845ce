// The parameter ids ped_qvs04 answers; its setters, its panel and its tests
// name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace ped_qvs04Ids {
inline constexpr int32_t kPreGain = CvxStockIds::kDistpedalGain;        // knob 0..10
inline constexpr int32_t kPostGain = CvxStockIds::kDistpedalGain2;      // knob 0..10
inline constexpr int32_t kLevel = CvxStockIds::kDistpedalOutputVolume;  // output level, dB
inline constexpr int32_t kMix = CvxStockIds::kDistpedalMix;             // percent wet
inline constexpr int32_t kFeedback = CvxStockIds::kSignedFeedback;      // factor, -1..1
}  // namespace ped_qvs04Ids
