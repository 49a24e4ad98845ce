// The parameter ids amp_tolvikFernhold answers; its panel and its tests
// name them from here. Presence, resonance and the output level are the
// amplifier's own, on the same record words and ids as the Fernhold power
// section's; the others it hands to the Fernhold preamp's setters unchanged,
// so their numbers are the preamp's. Tone and output level answer to two ids
// each: the stock row and the one the panel sends.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/ids/feedbackPowerSectionIds.h"
#include "CorvaneTrion/params/ids/pre_tolvikFernholdIds.h"

namespace amp_tolvikFernholdIds {
inline constexpr int32_t kBass = pre_tolvikFernholdIds::kBass;  // 0..10
inline constexpr int32_t kMid = pre_tolvikFernholdIds::kMid;
inline constexpr int32_t kTreble = pre_tolvikFernholdIds::kTreble;
inline constexpr int32_t kClean = pre_tolvikFernholdIds::kCleanChannel;         // bool: the clean channel plays
inline constexpr int32_t kBright = pre_tolvikFernholdIds::kBright;              // bool, the clean channel's
inline constexpr int32_t kVolumeBoost = pre_tolvikFernholdIds::kVolumeBoost;    // bool, the lead channel's
inline constexpr int32_t kGainBoost = pre_tolvikFernholdIds::kGainBoost;        // bool, the lead channel's
inline constexpr int32_t kOutputLevel = feedbackPowerSectionIds::kOutputLevel;  // dB, the host's "Output level" row
inline constexpr int32_t kFirstGain = pre_tolvikFernholdIds::kGain;             // the playing channel's gain, 0..10
inline constexpr int32_t kSecondGain = pre_tolvikFernholdIds::kLeadVolume;      // the lead channel's second gain
inline constexpr int32_t kReverb = pre_tolvikFernholdIds::kReverbAmount;        // 0..100
inline constexpr int32_t kAmpBass = pre_tolvikFernholdIds::kAmpBass;  // the panel's tone knobs; the same words
inline constexpr int32_t kAmpMid = pre_tolvikFernholdIds::kAmpMid;
inline constexpr int32_t kAmpTreble = pre_tolvikFernholdIds::kAmpTreble;
inline constexpr int32_t kAmpPresence = feedbackPowerSectionIds::kAmpPresence;  // 0..10
// dB, the panel's knob; the same field
inline constexpr int32_t kOutputAdjust = feedbackPowerSectionIds::kOutputAdjust;
inline constexpr int32_t kAmpResonance = feedbackPowerSectionIds::kAmpResonance;  // 0..10
}  // namespace amp_tolvikFernholdIds
