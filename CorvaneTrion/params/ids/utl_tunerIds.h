// The parameter ids utl_tuner answers; its setters, its panel and its tests
// name them from here. The readings are written and answered false, since
// no host may set them.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace utl_tunerIds {
inline constexpr int32_t kMute = CvxStockIds::kEnableFeature1;  // bool; stored as 2006 or 0
// bool, the panel's noise request: accepted, reads false
inline constexpr int32_t kNoise = CvxStockIds::kEnableFeature2;
inline constexpr int32_t kCents = 175;        // read only: deviation from the nearest note
inline constexpr int32_t kNoteIndex = 176;    // int, read only: the nearest note in the table
inline constexpr int32_t kReferenceA = 177;   // Hz
inline constexpr int32_t kClarity = 204;      // read only: above 1.5 a clear tone
inline constexpr int32_t kPendingNote = 251;  // int, set only: the note whose name kNoteName answers next
inline constexpr int32_t kNoteName = 252;     // text
}  // namespace utl_tunerIds
