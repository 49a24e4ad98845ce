// The parameter ids amp_08 answers besides the tone and output-level ids
// every generic amplifier shares (qvxcGenericAmpIds); its setters, its panel
// and its tests name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace amp_08Ids {
inline constexpr int32_t kChannelSwitch = CvxStockIds::kClean;        // bool, the "Clean" row: true the guitar channel
inline constexpr int32_t kDeepSwitch = CvxStockIds::kEnableFeature1;  // bool, the bass channel's deep tone stack
inline constexpr int32_t kBrightSwitch = CvxStockIds::kEnableFeature2;  // bool, the guitar channel's bright voicing
inline constexpr int32_t kDrive = CvxStockIds::kPowerAmpDrive;          // "Power amp drive", 0..10
inline constexpr int32_t kGain1 = CvxStockIds::kGainType1;              // the selected channel's gain, 0..10
}  // namespace amp_08Ids
