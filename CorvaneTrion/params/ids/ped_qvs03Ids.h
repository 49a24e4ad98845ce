// The parameter ids ped_qvs03 answers; its setters, its panel and its tests
// name them from here. Each knob but the sag answers two ids: the pedal's
// own, which the panel sends and reads, and a generic one of the same
// meaning, which the preparation applies the stored value through.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace ped_qvs03Ids {
inline constexpr int32_t kGain = CvxStockIds::kDistpedalGain;  // knob 0..10
inline constexpr int32_t kGainType1 = CvxStockIds::kGainType1;
inline constexpr int32_t kTurbo = CvxStockIds::kDistpedalGain2;  // knob 0..10
inline constexpr int32_t kGainType2 = CvxStockIds::kGainType2;
inline constexpr int32_t kSag = 154;                                    // no stock row
inline constexpr int32_t kTone = CvxStockIds::kDistpedalTone;           // knob 0..10
inline constexpr int32_t kToneTreble = CvxStockIds::kTreble;            // "Treble (tone control)"
inline constexpr int32_t kLevel = CvxStockIds::kDistpedalOutputVolume;  // output level, dB
inline constexpr int32_t kOutputLevel = CvxStockIds::kOutputLevel;
inline constexpr int32_t kMix = CvxStockIds::kDistpedalMix;  // percent wet
inline constexpr int32_t kDryWetMix = CvxStockIds::kDryWetMix;
}  // namespace ped_qvs03Ids
