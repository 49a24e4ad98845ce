// The parameter ids amp_07 answers besides the tone, presence and
// output-level ids every generic amplifier shares (qvxcGenericAmpIds); its
// setters, its panel and its tests name them from here. The knobs act on the
// playing channel's words; the five voicings are radio bools, each choosing
// its mode when switched on.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace amp_07Ids {
inline constexpr int32_t kDrive = CvxStockIds::kPowerAmpDrive;  // 0..10
inline constexpr int32_t kGain1 = CvxStockIds::kGainType1;      // 0..10
inline constexpr int32_t kOrangeNormal = CvxStockIds::kTypeA;   // mode 0, "Type A"
inline constexpr int32_t kOrangeClean = CvxStockIds::kTypeB;    // mode 1, "Type B"
inline constexpr int32_t kOrangeModern = CvxStockIds::kTypeC;   // mode 2, "Type C"
inline constexpr int32_t kRedNormal = CvxStockIds::kTypeD;      // mode 3, "Type D"
inline constexpr int32_t kRedVintage = CvxStockIds::kTypeE;     // mode 4, "Type E"
// The voicing ids by mode.
inline constexpr int32_t kModes[5] = {kOrangeNormal, kOrangeClean, kOrangeModern, kRedNormal, kRedVintage};
}  // namespace amp_07Ids
