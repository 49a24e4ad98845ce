// The parameter ids amp_tolvikHexanplus answers; its setters, its panel and
// its tests name them from here. The knobs act on the playing channel's
// words. Tone and output level answer to two ids each: the stock row and the
// one the panel sends.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace amp_tolvikHexanplusIds {
inline constexpr int32_t kBass = CvxStockIds::kBass;  // 0..10
inline constexpr int32_t kMid = CvxStockIds::kMid;
inline constexpr int32_t kTreble = CvxStockIds::kTreble;
inline constexpr int32_t kPost = CvxStockIds::kPowerAmpDrive;       // 0..10
inline constexpr int32_t kOutputLevel = CvxStockIds::kOutputLevel;  // dB, the host's "Output level" row
inline constexpr int32_t kPre = CvxStockIds::kGainType1;            // 0..10
inline constexpr int32_t kRhythmChannel = CvxStockIds::kTypeA;      // bool; the panel's lead channel sends it inverted
inline constexpr int32_t kBright = CvxStockIds::kTypeB;             // bool, the rhythm channel's
inline constexpr int32_t kCrunch = CvxStockIds::kTypeC;             // bool, the rhythm channel's
inline constexpr int32_t kAmpBass = CvxStockIds::kAmpBass;          // the panel's tone knobs; the same words
inline constexpr int32_t kAmpMid = CvxStockIds::kAmpMid;
inline constexpr int32_t kAmpTreble = CvxStockIds::kAmpTreble;
inline constexpr int32_t kAmpPresence = CvxStockIds::kAmpPresence;           // 0..10
inline constexpr int32_t kOutputAdjust = CvxStockIds::kPowerampOutputLevel;  // dB, the panel's knob; the same field
inline constexpr int32_t kAmpResonance = CvxStockIds::kAmpResonance;         // 0..10
}  // namespace amp_tolvikHexanplusIds
