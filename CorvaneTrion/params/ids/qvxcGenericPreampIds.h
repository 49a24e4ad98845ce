// The parameter ids every generic preamp answers: the tone knobs and the
// output level. Each kind's own ids (<kind>Ids) bring these in by a using-
// directive. The panels send the "Amp" and "Preamp" rows, the host's
// automation may send either row; both reach one field.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace qvxcGenericPreampIds {
inline constexpr int32_t kBass = CvxStockIds::kBass;
inline constexpr int32_t kMid = CvxStockIds::kMid;
inline constexpr int32_t kTreble = CvxStockIds::kTreble;
inline constexpr int32_t kOutputLevel = CvxStockIds::kOutputLevel;  // dB
inline constexpr int32_t kAmpBass = CvxStockIds::kAmpBass;
inline constexpr int32_t kAmpMid = CvxStockIds::kAmpMid;
inline constexpr int32_t kAmpTreble = CvxStockIds::kAmpTreble;
inline constexpr int32_t kPreampOutputLevel = CvxStockIds::kPreampOutputLevel;  // dB
}  // namespace qvxcGenericPreampIds
