// The parameter ids amp_tolvikHexan answers; its panel and its tests name
// them from here. Presence and resonance are the amplifier's own, on the
// same record words and ids as the Hexan power section's; the others it
// hands to the Hexan preamp's setters unchanged, so their numbers are the
// preamp's. Tone and output level answer to two ids each: the stock row and
// the one the panel sends.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/ids/feedbackPowerSectionIds.h"
#include "CorvaneTrion/params/ids/pre_tolvikHexanIds.h"

namespace amp_tolvikHexanIds {
inline constexpr int32_t kBass = pre_tolvikHexanIds::kBass;  // 0..10
inline constexpr int32_t kMid = pre_tolvikHexanIds::kMid;
inline constexpr int32_t kTreble = pre_tolvikHexanIds::kTreble;
// bool; the panel's high input sends it inverted
inline constexpr int32_t kLowInput = pre_tolvikHexanIds::kLowInput;
inline constexpr int32_t kLeadPost = pre_tolvikHexanIds::kLeadPost;        // 0..10
inline constexpr int32_t kOutputLevel = pre_tolvikHexanIds::kOutputLevel;  // dB, the host's "Output level" row
inline constexpr int32_t kLeadGain = pre_tolvikHexanIds::kLeadGain;        // 0..10
inline constexpr int32_t kRhythmGain = pre_tolvikHexanIds::kRhythmGain;    // 0..10
// bool; the panel's lead channel sends it inverted
inline constexpr int32_t kRhythmChannel = pre_tolvikHexanIds::kRhythmChannel;
inline constexpr int32_t kBright = pre_tolvikHexanIds::kBright;    // bool, the rhythm channel's
inline constexpr int32_t kCrunch = pre_tolvikHexanIds::kCrunch;    // bool, the rhythm channel's
inline constexpr int32_t kAmpBass = pre_tolvikHexanIds::kAmpBass;  // the panel's tone knobs; the same words
inline constexpr int32_t kAmpMid = pre_tolvikHexanIds::kAmpMid;
inline constexpr int32_t kAmpTreble = pre_tolvikHexanIds::kAmpTreble;
inline constexpr int32_t kAmpPresence = feedbackPowerSectionIds::kAmpPresence;  // 0..10
// dB, the panel's knob; the same field
inline constexpr int32_t kOutputAdjust = pre_tolvikHexanIds::kPowerampOutputLevel;
inline constexpr int32_t kRhythmPost = pre_tolvikHexanIds::kRhythmPost;           // 0..10
inline constexpr int32_t kAmpResonance = feedbackPowerSectionIds::kAmpResonance;  // 0..10
}  // namespace amp_tolvikHexanIds
