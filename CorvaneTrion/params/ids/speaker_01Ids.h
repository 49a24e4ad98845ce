// The parameter ids speaker_01 answers; its setters, its panel and its tests
// name them from here. The cabinet's and the microphone's ids only read the
// pages' settings back, for the panel's buttons.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace speaker_01Ids {
inline constexpr int32_t kBassAdjust = CvxStockIds::kBassAdjust;      // dB
inline constexpr int32_t kTrebleAdjust = CvxStockIds::kTrebleAdjust;  // dB
inline constexpr int32_t kStressTypeA = CvxStockIds::kStressTypeA;    // the speaker's logarithmic stress, 0 .. 10
inline constexpr int32_t kStressTypeB = CvxStockIds::kStressTypeB;    // its arctangent stress, 0 .. 10
inline constexpr int32_t kSpeakers = 251;                             // int: speakers in the cabinet
inline constexpr int32_t kMicrophone = 252;                           // int: the microphone's model
inline constexpr int32_t kMicrophoneOn = 253;                         // bool
inline constexpr int32_t kCabinetWidth = 254;                         // cm
inline constexpr int32_t kCabinetHeight = 255;                        // cm
inline constexpr int32_t kCabinetDepth = 256;                         // cm
}  // namespace speaker_01Ids
