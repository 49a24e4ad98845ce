// The parameter ids fx_volume answers; its setters, its panel and its tests
// name them from here.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace fx_volumeIds {
inline constexpr int32_t kDepth1 = CvxStockIds::kDepth;  // the colouring stages, 0 .. 10
inline constexpr int32_t kDepth2 = CvxStockIds::kDepth2;
inline constexpr int32_t kColoringAmount1 = CvxStockIds::kFilterAmount;  // their filters' band gains, dB
inline constexpr int32_t kColoringAmount2 = CvxStockIds::kFilter2Amount;
inline constexpr int32_t kEnhancerFrequency = CvxStockIds::kEnhancerFrequency;  // Hz
inline constexpr int32_t kEnhancerDelay = CvxStockIds::kEnhancerDelay;          // ms
inline constexpr int32_t kMix = CvxStockIds::kDryWetMix;                        // percent wet
inline constexpr int32_t kReverbLength = CvxStockIds::kReverbLength;            // ms
inline constexpr int32_t kReverbAmount = CvxStockIds::kReverbAmount;            // 0 .. 100
// The depths and the colouring amounts by stage.
inline constexpr int32_t kStageDepth[2] = {kDepth1, kDepth2};
inline constexpr int32_t kStageColoringAmount[2] = {kColoringAmount1, kColoringAmount2};
}  // namespace fx_volumeIds
