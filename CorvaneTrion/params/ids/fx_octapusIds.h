// The parameter ids fx_octapus answers; its setters, its panel and its tests
// name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace fx_octapusIds {
inline constexpr int32_t kOctaveLevel = 38;                          // dB
inline constexpr int32_t kDryLevel = 40;                             // dB
inline constexpr int32_t kToneFrequency = CvxStockIds::kFrequency1;  // the tone low pass, Hz
inline constexpr int32_t kToneQ = CvxStockIds::kQ1;
}  // namespace fx_octapusIds
