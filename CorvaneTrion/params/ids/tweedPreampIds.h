// The parameter ids pre_04 and pre_05 share: every generic preamp's tone and
// level ids (qvxcGenericPreampIds) and the gain knob. pre_04Ids and pre_05Ids
// bring these in and add each kind's switch.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"
#include "CorvaneTrion/params/ids/qvxcGenericPreampIds.h"

namespace tweedPreampIds {
using namespace qvxcGenericPreampIds;
inline constexpr int32_t kGain1 = CvxStockIds::kGainType1;  // "Gain type 1", knob 0..10
}  // namespace tweedPreampIds
