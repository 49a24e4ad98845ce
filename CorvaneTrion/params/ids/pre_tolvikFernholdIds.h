// The parameter ids pre_tolvikFernhold answers; its setters, its panel and
// its tests name them from here. Two ids reach one field where the panel
// sends the amplifier's row (kAmp..., kPowerampOutputLevel) and the host's
// automation may send either. The knobs and tone ids reach the playing
// channel's words.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace pre_tolvikFernholdIds {
inline constexpr int32_t kBass = CvxStockIds::kBass;
inline constexpr int32_t kMid = CvxStockIds::kMid;
inline constexpr int32_t kTreble = CvxStockIds::kTreble;
inline constexpr int32_t kCleanChannel = CvxStockIds::kClean;     // bool, stock "Clean"; the channel button inverts it
inline constexpr int32_t kBright = CvxStockIds::kEnableFeature1;  // bool, the clean channel's
inline constexpr int32_t kVolumeBoost = CvxStockIds::kEnableFeature2;  // bool, the lead channel's
inline constexpr int32_t kGainBoost = CvxStockIds::kEnableFeature3;    // bool, the lead channel's
inline constexpr int32_t kOutputLevel = CvxStockIds::kOutputLevel;     // dB
inline constexpr int32_t kGain = CvxStockIds::kGainType1;              // knob 0..10: the playing channel's gain
inline constexpr int32_t kLeadVolume = CvxStockIds::kGainType2;        // knob 0..10, in either channel
inline constexpr int32_t kReverbAmount = CvxStockIds::kReverbAmount;   // 0..100, stored as a tenth of it
inline constexpr int32_t kAmpBass = CvxStockIds::kAmpBass;
inline constexpr int32_t kAmpMid = CvxStockIds::kAmpMid;
inline constexpr int32_t kAmpTreble = CvxStockIds::kAmpTreble;
inline constexpr int32_t kPowerampOutputLevel = CvxStockIds::kPowerampOutputLevel;  // dB
}  // namespace pre_tolvikFernholdIds
