// The parameter ids pre_07 and pre_08 share: every generic preamp's tone and
// level ids (qvxcGenericPreampIds) and the gain knob. pre_07Ids and pre_08Ids
// bring these in; pre_08Ids adds the presence.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/qvxcGenericPreampIds.h"

namespace fourTriodePreampIds {
using namespace qvxcGenericPreampIds;
inline constexpr int32_t kGain1 = CvxStockIds::kGainType1;  // "Gain type 1", knob 0..10
}  // namespace fourTriodePreampIds
