// The parameter ids pre_tolvikHexan answers; its setters, its panel and its
// tests name them from here. Two ids reach one field where the panel sends
// the amplifier's row (kAmp..., kPowerampOutputLevel) and the host's
// automation may send either.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace pre_tolvikHexanIds {
inline constexpr int32_t kBass = CvxStockIds::kBass;
inline constexpr int32_t kMid = CvxStockIds::kMid;
inline constexpr int32_t kTreble = CvxStockIds::kTreble;
inline constexpr int32_t kLowInput = CvxStockIds::kClean;  // bool, stock "Clean"; the high-input button inverts it
inline constexpr int32_t kLeadPost = CvxStockIds::kPowerAmpDrive;   // knob 0..10
inline constexpr int32_t kOutputLevel = CvxStockIds::kOutputLevel;  // dB
inline constexpr int32_t kLeadGain = CvxStockIds::kGainType1;       // knob 0..10
inline constexpr int32_t kRhythmGain = CvxStockIds::kGainType2;     // knob 0..10
inline constexpr int32_t kRhythmChannel = CvxStockIds::kTypeA;      // bool; the lead-channel button inverts it
inline constexpr int32_t kBright = CvxStockIds::kTypeB;             // bool; voices the rhythm channel only
inline constexpr int32_t kCrunch = CvxStockIds::kTypeC;             // bool; voices the rhythm channel only
inline constexpr int32_t kAmpBass = CvxStockIds::kAmpBass;
inline constexpr int32_t kAmpMid = CvxStockIds::kAmpMid;
inline constexpr int32_t kAmpTreble = CvxStockIds::kAmpTreble;
inline constexpr int32_t kPowerampOutputLevel = CvxStockIds::kPowerampOutputLevel;  // dB
inline constexpr int32_t kRhythmPost = CvxStockIds::kPowerAmpDrive2;                // knob 0..10
}  // namespace pre_tolvikHexanIds
