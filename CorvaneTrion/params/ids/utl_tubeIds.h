// The parameter ids utl_tube answers; its setters, its panel and its tests
// name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace utl_tubeIds {
inline constexpr int32_t kInputLevel = CvxStockIds::kInputLevel;    // dB
inline constexpr int32_t kOutputLevel = CvxStockIds::kOutputLevel;  // dB
}  // namespace utl_tubeIds
