// The parameter ids amp_tolvikRostan answers; its panel and its tests name
// them from here. The output level is the amplifier's own, on the same
// record word and id as the Rostan power section's; the others it hands to
// the Rostan preamp's setters unchanged, so their numbers are the preamp's.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/ids/power_tolvikRostanIds.h"
#include "CorvaneTrion/params/ids/pre_tolvikRostanIds.h"

namespace amp_tolvikRostanIds {
// bool; the panel's gain channel sends it inverted
inline constexpr int32_t kClean = pre_tolvikRostanIds::kClean;
inline constexpr int32_t kNormal = pre_tolvikRostanIds::kNormalVolume;  // 0..10
inline constexpr int32_t kPre = pre_tolvikRostanIds::kPreGain;          // 0..10
inline constexpr int32_t kReverb = pre_tolvikRostanIds::kReverbAmount;  // 0..100
inline constexpr int32_t kBoost = pre_tolvikRostanIds::kBoost;          // bool
inline constexpr int32_t kAmpBass = pre_tolvikRostanIds::kAmpBass;      // 0..10
inline constexpr int32_t kAmpMid = pre_tolvikRostanIds::kAmpMid;
inline constexpr int32_t kAmpTreble = pre_tolvikRostanIds::kAmpTreble;
inline constexpr int32_t kOutputAdjust = power_tolvikRostanIds::kOutputAdjust;  // dB, 20 = unity gain
inline constexpr int32_t kPost = pre_tolvikRostanIds::kPostGain;                // 0..10
}  // namespace amp_tolvikRostanIds
