// The parameter ids amp_tolvikTierce answers; its setters, its panel and its
// tests name them from here. The knobs act on the selected channel's words;
// the three channels are radio bools, each chosen by switching it on. Tone
// and output level answer to two ids each: the stock row and the one the
// panel sends.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace amp_tolvikTierceIds {
inline constexpr int32_t kBass = CvxStockIds::kBass;  // 0..10
inline constexpr int32_t kMid = CvxStockIds::kMid;
inline constexpr int32_t kTreble = CvxStockIds::kTreble;
inline constexpr int32_t kMaster = CvxStockIds::kPowerAmpDrive;     // "Power amp drive", 0..10
inline constexpr int32_t kOutputLevel = CvxStockIds::kOutputLevel;  // dB, the host's "Output level" row
inline constexpr int32_t kFirstGain = CvxStockIds::kGainType1;      // the gain, the clean channel's volume; 0..10
inline constexpr int32_t kSecondGain = CvxStockIds::kGainType2;     // the volume; the clean channel has none
inline constexpr int32_t kUltra = CvxStockIds::kTypeA;              // bool, "Type A"
inline constexpr int32_t kCrunch = CvxStockIds::kTypeB;             // bool, "Type B"
inline constexpr int32_t kClean = CvxStockIds::kTypeC;              // bool, "Type C"
inline constexpr int32_t kAmpBass = CvxStockIds::kAmpBass;          // the panel's tone knobs; the same words
inline constexpr int32_t kAmpMid = CvxStockIds::kAmpMid;
inline constexpr int32_t kAmpTreble = CvxStockIds::kAmpTreble;
inline constexpr int32_t kOutputAdjust = CvxStockIds::kPowerampOutputLevel;  // dB, the panel's knob; the same field
}  // namespace amp_tolvikTierceIds
