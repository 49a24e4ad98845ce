// The parameter ids pre_07 answers, all of them the four-triode preamps'
// (fourTriodePreampIds); its panel and its tests name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/ids/fourTriodePreampIds.h"

namespace pre_07Ids {
using namespace fourTriodePreampIds;
}  // namespace pre_07Ids
