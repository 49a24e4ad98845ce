// The parameter ids pre_tolvikRostan answers; its setters, its panel and its
// tests name them from here. Of the tone and level ids it answers only the
// amplifier's rows, which its panel sends.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace pre_tolvikRostanIds {
inline constexpr int32_t kClean = CvxStockIds::kClean;  // bool: Normal channel; the gain-channel button inverts it
inline constexpr int32_t kNormalVolume = CvxStockIds::kGainType1;     // knob 0..10
inline constexpr int32_t kPreGain = CvxStockIds::kGainType2;          // knob 0..10, the gain channel's
inline constexpr int32_t kReverbAmount = CvxStockIds::kReverbAmount;  // 0..100, stored as a tenth of it
inline constexpr int32_t kBoost = CvxStockIds::kTypeA;                // bool: the tone stack's boost
inline constexpr int32_t kAmpBass = CvxStockIds::kAmpBass;
inline constexpr int32_t kAmpMid = CvxStockIds::kAmpMid;
inline constexpr int32_t kAmpTreble = CvxStockIds::kAmpTreble;
inline constexpr int32_t kPowerampOutputLevel = CvxStockIds::kPowerampOutputLevel;  // dB, unity at 44
inline constexpr int32_t kPostGain = CvxStockIds::kPowerAmpDrive2;                  // knob 0..10, the gain channel's
}  // namespace pre_tolvikRostanIds
