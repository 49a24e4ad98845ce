// The parameter ids pre_tolvikJorx answers, and kHighInput, which its panel
// sends and the module ignores; its setters, its panel and its tests name
// them from here. Two ids reach one field where the panel sends
// the amplifier's row (kAmp..., kPowerampOutputLevel) and the host's
// automation may send either. The three channel selects keep at most one
// channel on; the knobs and the fat switch reach the selected channels'
// words.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace pre_tolvikJorxIds {
inline constexpr int32_t kBass = CvxStockIds::kBass;
inline constexpr int32_t kMid = CvxStockIds::kMid;
inline constexpr int32_t kTreble = CvxStockIds::kTreble;
inline constexpr int32_t kHighInput = CvxStockIds::kClean;       // bool, stock "Clean": the panel sends it, unanswered
inline constexpr int32_t kMaster = CvxStockIds::kPowerAmpDrive;  // knob 0..10
inline constexpr int32_t kOutputLevel = CvxStockIds::kOutputLevel;  // dB
inline constexpr int32_t kFirstGain = CvxStockIds::kGainType1;      // knob 0..10
inline constexpr int32_t kSecondGain = CvxStockIds::kGainType2;     // knob 0..10; Clean has none
inline constexpr int32_t kSelectUltra = CvxStockIds::kTypeA;        // bool
inline constexpr int32_t kSelectCrunch = CvxStockIds::kTypeB;       // bool
inline constexpr int32_t kSelectClean = CvxStockIds::kTypeC;        // bool
inline constexpr int32_t kFatSwitch = CvxStockIds::kTypeD;          // bool; Clean has none
inline constexpr int32_t kNoiseGate = CvxStockIds::kNoiseControl;   // "Noise Control", knob 0..10: the gate's pot
inline constexpr int32_t kAmpBass = CvxStockIds::kAmpBass;
inline constexpr int32_t kAmpMid = CvxStockIds::kAmpMid;
inline constexpr int32_t kAmpTreble = CvxStockIds::kAmpTreble;
inline constexpr int32_t kAmpPresence = CvxStockIds::kAmpPresence;                  // knob 0..10
inline constexpr int32_t kPowerampOutputLevel = CvxStockIds::kPowerampOutputLevel;  // dB, unity at 55
inline constexpr int32_t kAmpResonance = CvxStockIds::kAmpResonance;                // knob 0..10
}  // namespace pre_tolvikJorxIds
