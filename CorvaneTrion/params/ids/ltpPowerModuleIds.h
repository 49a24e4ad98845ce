// The parameter ids every long-tailed-pair power module answers (power_03
// to power_06), named once here for the frame they share. The output level
// and the presence answer to two ids each: the panel's knob and the host's
// stock row.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace ltpPowerModuleIds {
inline constexpr int32_t kDrive = CvxStockIds::kPowerAmpDrive;               // 0..10; power_05's master
inline constexpr int32_t kOutputLevel = CvxStockIds::kOutputLevel;           // dB, the host's "Output level" row
inline constexpr int32_t kOutputAdjust = CvxStockIds::kPowerampOutputLevel;  // dB, the panel's knob; the same field
inline constexpr int32_t kPresence = CvxStockIds::kPresence;                 // 0..10, the stock "Presence" row
inline constexpr int32_t kAmpPresence = CvxStockIds::kAmpPresence;           // 0..10, the panel's knob; the same field
}  // namespace ltpPowerModuleIds
