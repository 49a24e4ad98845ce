// The parameter ids compressor_tube answers; its setters, its panel and its
// tests name them from here. The RMS law's five settings and the meter keep
// compressor2's ids, so compressor2's panel, which this one extends, serves
// them.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/compressor2Ids.h"

namespace compressor_tubeIds {
using compressor2Ids::kAttack;
using compressor2Ids::kCompression;
using compressor2Ids::kGainReduction;
using compressor2Ids::kOutputLevel;
using compressor2Ids::kRelease;
using compressor2Ids::kThreshold;
inline constexpr int32_t kSaturation = CvxStockIds::kSaturation;   // knob 0..10: the drive into the stages
inline constexpr int32_t kBassCut = CvxStockIds::kEnableFeature1;  // bool, the side chain's; stored as 2006 or 0
}  // namespace compressor_tubeIds
