// The parameter ids ped_guvnor answers; its setters, its panel and its tests
// name them from here. Each knob answers two ids: the pedal's own, which the
// panel sends and reads, and a generic one of the same meaning (the gain's
// has no stock row), which the preparation applies the stored value through.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace ped_guvnorIds {
inline constexpr int32_t kGain = CvxStockIds::kDistpedalGain;  // knob 0..10
inline constexpr int32_t kGainUnlisted = 149;
inline constexpr int32_t kBass = CvxStockIds::kDistpedalBass;  // knob 0..10
inline constexpr int32_t kToneBass = CvxStockIds::kBass;       // "Bass (tone control)"
inline constexpr int32_t kMid = CvxStockIds::kDistpedalMid;    // knob 0..10
inline constexpr int32_t kToneMid = CvxStockIds::kMid;
inline constexpr int32_t kTreble = CvxStockIds::kDistpedalTreble;  // knob 0..10
inline constexpr int32_t kToneTreble = CvxStockIds::kTreble;
inline constexpr int32_t kLevel = CvxStockIds::kDistpedalOutputVolume;  // output level, dB
inline constexpr int32_t kOutputLevel = CvxStockIds::kOutputLevel;
inline constexpr int32_t kMix = CvxStockIds::kDistpedalMix;  // percent wet
inline constexpr int32_t kDryWetMix = CvxStockIds::kDryWetMix;
}  // namespace ped_guvnorIds
