// The parameter ids fx_01 answers; its setters, its panel and its tests name
// them from here. They are the engine's equaliser rows of the first three
// bands, which number the bands' controls out of band order.
#pragma once

#include <cstdint>

namespace fx_01Ids {
struct Band {
    int32_t freq;  // Hz
    int32_t db;    // band gain, dB
    int32_t q;
    int32_t type;    // int: the type the user chose
    int32_t enable;  // bool
    int32_t order;   // bool: the second-order section, else the first
};
inline constexpr Band kBand1 = {11, 12, 13, 14, 61, 73};
inline constexpr Band kBand2 = {15, 16, 17, 18, 62, 74};
inline constexpr Band kBand3 = {64, 65, 66, 67, 63, 75};
inline constexpr Band kBands[3] = {kBand1, kBand2, kBand3};
}  // namespace fx_01Ids
