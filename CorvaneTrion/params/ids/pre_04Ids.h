// The parameter ids pre_04 answers; its setters, its panel and its tests
// name them from here. The tone, level and gain ids are the tweed preamps'
// (tweedPreampIds).
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/tweedPreampIds.h"

namespace pre_04Ids {
using namespace tweedPreampIds;
inline constexpr int32_t kDeepSwitch = CvxStockIds::kEnableFeature1;  // bool: "Enable or disable feature 1"
}  // namespace pre_04Ids
