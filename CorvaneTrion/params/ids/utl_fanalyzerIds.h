// The parameter ids utl_fanalyzer answers; its setters, its panel and its
// tests name them from here. The module keeps the panel's display settings
// and hands it the rings.
#pragma once

#include <cstdint>

namespace utl_fanalyzerIds {
inline constexpr int32_t kAlinearity = 41;       // the frequency axis's display setting
inline constexpr int32_t kDbOffset = 50;         // dB
inline constexpr int32_t kBuildMean = 49;        // bool; stored as 2006 or 0
inline constexpr int32_t kSlow = 137;            // bool; stored as 2006 or 0
inline constexpr int32_t kRing[2] = {135, 136};  // data requests: channel 0's and channel 1's samples
}  // namespace utl_fanalyzerIds
