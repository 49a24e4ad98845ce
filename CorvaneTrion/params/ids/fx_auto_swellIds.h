// The parameter ids fx_auto_swell answers; its setters, its panel and its
// tests name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace fx_auto_swellIds {
inline constexpr int32_t kSensitivity = CvxStockIds::kSensitivity;          // knob 0..10
inline constexpr int32_t kAttack = CvxStockIds::kAttack;                    // knob 0..10
inline constexpr int32_t kTriggerDelay = CvxStockIds::kTriggerDelay;        // ms, -20..20
inline constexpr int32_t kFilterColoring = CvxStockIds::kFilterColoringDb;  // dB: the modulation filter's band gain
}  // namespace fx_auto_swellIds
