// The parameter ids vibrato answers; its setters, its panel and its tests
// name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace vibratoIds {
inline constexpr int32_t kSpeed = CvxStockIds::kSpeed;  // Hz
inline constexpr int32_t kDepth = CvxStockIds::kDepth;
inline constexpr int32_t kTubeSwitch = 185;                    // bool: true tube mode, false digital
inline constexpr int32_t kDelay = CvxStockIds::kVibratoDelay;  // the hold after an attack; below 0.01 none
}  // namespace vibratoIds
