// The parameter ids pre_01 answers; its setters, its panel and its tests
// name them from here. The tone and level ids are every generic preamp's
// (qvxcGenericPreampIds).
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/qvxcGenericPreampIds.h"

namespace pre_01Ids {
using namespace qvxcGenericPreampIds;
// "Preamp Gain", knob 0..10; the other generic preamps' gain is 106
inline constexpr int32_t kGain = CvxStockIds::kPreampGain;
}  // namespace pre_01Ids
