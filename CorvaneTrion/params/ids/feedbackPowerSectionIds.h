// The parameter ids a feedback power section answers, named once here for
// every kind built on it (power_tolvikHexan, power_tolvikFernhold). The
// output level answers to two ids: the panel's knob and the host's stock row.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace feedbackPowerSectionIds {
inline constexpr int32_t kOutputLevel = CvxStockIds::kOutputLevel;           // dB, the host's "Output level" row
inline constexpr int32_t kOutputAdjust = CvxStockIds::kPowerampOutputLevel;  // dB, the panel's knob; the same field
inline constexpr int32_t kAmpPresence = CvxStockIds::kAmpPresence;           // 0..10
inline constexpr int32_t kAmpResonance = CvxStockIds::kAmpResonance;         // 0..10
}  // namespace feedbackPowerSectionIds
