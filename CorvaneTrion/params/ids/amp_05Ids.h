// The parameter ids amp_05 answers besides the tone and output-level ids
// every generic amplifier shares (qvxcGenericAmpIds); its setters, its panel
// and its tests name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace amp_05Ids {
inline constexpr int32_t kDrive = CvxStockIds::kPowerAmpDrive;  // "Power amp drive", 0..10
inline constexpr int32_t kGain1 = CvxStockIds::kGainType1;      // 0..10
}  // namespace amp_05Ids
