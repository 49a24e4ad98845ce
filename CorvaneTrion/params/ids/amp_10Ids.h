// The parameter ids amp_10 answers besides the tone, presence and
// output-level ids every generic amplifier shares (qvxcGenericAmpIds); its
// setters, its panel and its tests name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace amp_10Ids {
inline constexpr int32_t kDrive = CvxStockIds::kPowerAmpDrive;  // the panel's master, "Power amp drive", 0..10
inline constexpr int32_t kGain1 = CvxStockIds::kGainType1;      // the preamp's gain, 0..10
inline constexpr int32_t kGain2 = CvxStockIds::kGainType2;      // the diode clipper's
}  // namespace amp_10Ids
