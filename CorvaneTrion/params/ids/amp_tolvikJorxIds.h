// The parameter ids amp_tolvikJorx answers, all through the Jorx preamp's
// setters unchanged, so every number is the preamp's; its panel and its
// tests name them from here. Tone and output level answer to two ids each:
// the stock row and the one the panel sends. The three channels are radio
// bools, each chosen by switching it on.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/ids/pre_tolvikJorxIds.h"

namespace amp_tolvikJorxIds {
inline constexpr int32_t kBass = pre_tolvikJorxIds::kBass;  // 0..10
inline constexpr int32_t kMid = pre_tolvikJorxIds::kMid;
inline constexpr int32_t kTreble = pre_tolvikJorxIds::kTreble;
inline constexpr int32_t kMaster = pre_tolvikJorxIds::kMaster;            // "Power amp drive", 0..10
inline constexpr int32_t kOutputLevel = pre_tolvikJorxIds::kOutputLevel;  // dB, the host's "Output level" row
inline constexpr int32_t kFirstGain = pre_tolvikJorxIds::kFirstGain;      // 0..10
inline constexpr int32_t kSecondGain = pre_tolvikJorxIds::kSecondGain;    // 0..10, not on the clean channel
inline constexpr int32_t kUltra = pre_tolvikJorxIds::kSelectUltra;        // bool, "Type A"
inline constexpr int32_t kCrunch = pre_tolvikJorxIds::kSelectCrunch;      // bool, "Type B"
inline constexpr int32_t kClean = pre_tolvikJorxIds::kSelectClean;        // bool, "Type C"
inline constexpr int32_t kFat = pre_tolvikJorxIds::kFatSwitch;            // bool
inline constexpr int32_t kNoiseGate = pre_tolvikJorxIds::kNoiseGate;
inline constexpr int32_t kAmpBass = pre_tolvikJorxIds::kAmpBass;  // the panel's tone knobs; the same words
inline constexpr int32_t kAmpMid = pre_tolvikJorxIds::kAmpMid;
inline constexpr int32_t kAmpTreble = pre_tolvikJorxIds::kAmpTreble;
inline constexpr int32_t kAmpPresence = pre_tolvikJorxIds::kAmpPresence;  // 0..10
// dB, the panel's knob; the same field
inline constexpr int32_t kOutputAdjust = pre_tolvikJorxIds::kPowerampOutputLevel;
inline constexpr int32_t kAmpResonance = pre_tolvikJorxIds::kAmpResonance;  // 0..10
}  // namespace amp_tolvikJorxIds
