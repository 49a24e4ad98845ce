// The parameter ids pre_05 answers; its setters, its panel and its tests
// name them from here. The tone, level and gain ids are the tweed preamps'
// (tweedPreampIds).
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/tweedPreampIds.h"

namespace pre_05Ids {
using namespace tweedPreampIds;
inline constexpr int32_t kBrightSwitch = CvxStockIds::kEnableFeature2;  // bool: "Enable or disable feature 2"
}  // namespace pre_05Ids
