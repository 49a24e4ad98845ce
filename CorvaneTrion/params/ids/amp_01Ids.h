// The parameter ids amp_01 answers besides the tone and output-level ids
// every generic amplifier shares (qvxcGenericAmpIds); its setters, its panel
// and its tests name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace amp_01Ids {
inline constexpr int32_t kDrive = CvxStockIds::kPowerAmpDrive;  // "Power amp drive"; a gain of drive + 32 dB
inline constexpr int32_t kGain1 = CvxStockIds::kGainType1;      // the clean path, 0..10
inline constexpr int32_t kGain2 = CvxStockIds::kGainType2;      // the diode path
inline constexpr int32_t kGain3 = CvxStockIds::kGainType3;      // between the two preamp triodes
inline constexpr int32_t kBlend1 = CvxStockIds::kBlendType1;    // the clean path's level in the merge, 0..10
inline constexpr int32_t kBlend2 = CvxStockIds::kBlendType2;    // the diode path's
inline constexpr int32_t kBlend3 = CvxStockIds::kBlendType3;    // the triodes'
}  // namespace amp_01Ids
