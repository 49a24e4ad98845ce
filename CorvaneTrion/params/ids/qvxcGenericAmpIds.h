// The tone, presence and output-level ids of the generic amplifiers, named
// once here for amp_01 .. amp_10, which name only their own ids in their own id
// headers. Each control answers to two ids: the stock row (kBass ...) and the
// amplifier's row (kAmpBass ...) that most of their panels send; an amplifier
// treats the second exactly as the first (qvxAmpBaseId, over the alias
// table kCvxIdAliases). Which of them a
// kind answers, its setter says: not every amplifier has a mid or presence.
// The tone knobs and the output level are the generic preamps' frame's, so
// their numbers are the preamps'; presence and the output knob the
// amplifiers add.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/qvxcGenericPreampIds.h"

namespace qvxcGenericAmpIds {
inline constexpr int32_t kBass = qvxcGenericPreampIds::kBass;  // 0..10
inline constexpr int32_t kMid = qvxcGenericPreampIds::kMid;
inline constexpr int32_t kTreble = qvxcGenericPreampIds::kTreble;
inline constexpr int32_t kOutputLevel = qvxcGenericPreampIds::kOutputLevel;  // dB, the host's "Output level" row
inline constexpr int32_t kPresence = CvxStockIds::kPresence;                 // 0..10
inline constexpr int32_t kAmpBass = qvxcGenericPreampIds::kAmpBass;
inline constexpr int32_t kAmpMid = qvxcGenericPreampIds::kAmpMid;
inline constexpr int32_t kAmpTreble = qvxcGenericPreampIds::kAmpTreble;
inline constexpr int32_t kAmpPresence = CvxStockIds::kAmpPresence;
inline constexpr int32_t kOutputAdjust = CvxStockIds::kPowerampOutputLevel;  // dB, the panels' output knob
}  // namespace qvxcGenericAmpIds
