// The parameter ids fx_gr8 answers; its setters, its panel and its tests name
// them from here. They are the engine's equaliser rows, which number the
// bands out of band order.
#pragma once

#include <cstdint>

namespace fx_gr8Ids {
struct Band {
    int32_t db;    // the gain knob, dB
    int32_t freq;  // Hz, read only
};
inline constexpr Band kBand1 = {12, 11};
inline constexpr Band kBand2 = {16, 15};
inline constexpr Band kBand3 = {65, 64};
inline constexpr Band kBand4 = {78, 77};
inline constexpr Band kBand5 = {84, 83};
inline constexpr Band kBand6 = {90, 89};
inline constexpr Band kBand7 = {96, 95};
inline constexpr Band kBand8 = {102, 101};
inline constexpr Band kBands[8] = {kBand1, kBand2, kBand3, kBand4, kBand5, kBand6, kBand7, kBand8};
}  // namespace fx_gr8Ids
