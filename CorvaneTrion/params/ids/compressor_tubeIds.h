// The parameter ids compressor_tube answers; its setters, its panel and its
// tests name them from here. The RMS law's five settings and the meter keep
// compressor2's ids, so compressor2's panel, which this one extends, serves
// them.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace compressor_tubeIds {
inline constexpr int32_t kCompression = CvxStockIds::kCompression;            // R of an R:1 compressor
inline constexpr int32_t kThreshold = CvxStockIds::kThreshold;                // dB
inline constexpr int32_t kAttack = CvxStockIds::kAttackTime;                  // ms
inline constexpr int32_t kRelease = CvxStockIds::kRelease;                    // ms
inline constexpr int32_t kOutputLevel = CvxStockIds::kCompressorOutputLevel;  // dB
inline constexpr int32_t kGainReduction = 120;  // read only, for the panel's meter: written, answered false
inline constexpr int32_t kSaturation = CvxStockIds::kSaturation;              // knob 0..10: the drive into the stages
inline constexpr int32_t kBassCut = CvxStockIds::kEnableFeature1;  // bool, the side chain's; stored as 2006 or 0
}  // namespace compressor_tubeIds
