// The parameter ids fx_noisegate answers; its setters, its panel and its
// tests name them from here. Stage n of the arrays is the gate's stage n + 1;
// stage 1 has no depth of its own, the range sets it.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace fx_noisegateIds {
inline constexpr int32_t kRange = 45;                                // knob 0..10
inline constexpr int32_t kThreshold[4] = {CvxStockIds::kThreshold1,  // knobs 0..10, stages 1..4
                                          CvxStockIds::kThreshold2, CvxStockIds::kThreshold3, CvxStockIds::kThreshold4};
inline constexpr int32_t kDepth[3] = {CvxStockIds::kDb2, CvxStockIds::kDb3, CvxStockIds::kDb4};  // dB, stages 2..4
inline constexpr int32_t kFrequency =
    CvxStockIds::kCustomGateFrequency;                          // Hz of stage 4; setting it starts the audition
inline constexpr int32_t kLearn = 48;                           // bool: true learns the thresholds; reads false
inline constexpr int32_t kIgnored = 47;                         // answered by both, changes nothing
inline constexpr int32_t kGateMeter[4] = {251, 252, 253, 254};  // read only: channel 0's gates, answered false
inline constexpr int32_t kAuditioning = 255;                    // bool, read only, answered false
}  // namespace fx_noisegateIds
