// The parameter ids wah answers; its setters, its panel and its tests name
// them from here. Two ids reach the amount and two the mix: the host's
// automation rows name them apart, and the panel sends the wah's own.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace wahIds {
inline constexpr int32_t kMinFrequency = CvxStockIds::kFrequency1;  // Hz at sweep position 0
inline constexpr int32_t kMinQ = CvxStockIds::kQ1;
inline constexpr int32_t kFilterType = CvxStockIds::kType1;         // int: 0 low pass, 1 band pass, 2 high pass
inline constexpr int32_t kMaxFrequency = CvxStockIds::kFrequency2;  // Hz at sweep position 1
inline constexpr int32_t kMaxQ = CvxStockIds::kQ2;
inline constexpr int32_t kMix = CvxStockIds::kDryWetMix;  // percent wet
inline constexpr int32_t kOvertones = CvxStockIds::kOvertones;
inline constexpr int32_t kMode = 185;                                // int: 0 BPM, 1 MIDI, 2 SMART, 3 AUTO
inline constexpr int32_t kAmount = CvxStockIds::kAmount;             // the current mode's amount
inline constexpr int32_t kWahAmount = CvxStockIds::kWowWahPosition;  // the same amount, the panel's position knob
inline constexpr int32_t kWahMix = CvxStockIds::kWowWahMix;          // the same mix, the panel's knob
}  // namespace wahIds
