// The parameter ids ped_qvs01 answers; its setters, its panel and its tests
// name them from here. Muffler and cool have no stock row.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace ped_qvs01Ids {
inline constexpr int32_t kGain = CvxStockIds::kDistpedalGain;           // knob 0..10
inline constexpr int32_t kLevel = CvxStockIds::kDistpedalOutputVolume;  // output level, dB
inline constexpr int32_t kBass = CvxStockIds::kDistpedalBass;           // knob 0..10
inline constexpr int32_t kMid = CvxStockIds::kDistpedalMid;             // knob 0..10
inline constexpr int32_t kTreble = CvxStockIds::kDistpedalTreble;       // knob 0..10
inline constexpr int32_t kMix = CvxStockIds::kDistpedalMix;             // percent wet
inline constexpr int32_t kMuffler = 153;
inline constexpr int32_t kCool = 154;
}  // namespace ped_qvs01Ids
