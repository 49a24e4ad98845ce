// The parameter ids pre_08 answers; its setters, its panel and its tests
// name them from here. The tone, level and gain ids are the four-triode
// preamps' (fourTriodePreampIds).
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/fourTriodePreampIds.h"

namespace pre_08Ids {
using namespace fourTriodePreampIds;
inline constexpr int32_t kPresence = CvxStockIds::kPresence;        // knob 0..10
inline constexpr int32_t kAmpPresence = CvxStockIds::kAmpPresence;  // the same knob, the row the panel sends
}  // namespace pre_08Ids
