// The parameter ids fx_tremolo answers; its setters, its panel and its tests
// name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace fx_tremoloIds {
inline constexpr int32_t kTremoloDepth = CvxStockIds::kTremoloDepth;
inline constexpr int32_t kTremoloSpeed = CvxStockIds::kTremoloSpeed;  // Hz
inline constexpr int32_t kTubeSwitch = 185;                           // bool: true the tube path, false the digital
inline constexpr int32_t kSpeedUp = CvxStockIds::kSpeedUp;            // the digital path's rising half
inline constexpr int32_t kSpeedDown = CvxStockIds::kSpeedDown;        // and its falling half
}  // namespace fx_tremoloIds
