// The parameter ids eq8 answers; its setters, its panel and its tests name
// them from here. They are the engine's equaliser rows, which number the
// bands' controls out of band order.
#pragma once

#include <cstdint>

namespace eq8Ids {
struct Band {
    int32_t freq;  // Hz
    int32_t db;    // band gain, dB
    int32_t q;
    int32_t type;    // int: the filter's type code
    int32_t enable;  // bool
    int32_t order;   // bool: the second-order section, else the first
};
inline constexpr Band kBand1 = {11, 12, 13, 14, 61, 73};
inline constexpr Band kBand2 = {15, 16, 17, 18, 62, 74};
inline constexpr Band kBand3 = {64, 65, 66, 67, 63, 75};
inline constexpr Band kBand4 = {77, 78, 79, 80, 76, 81};
inline constexpr Band kBand5 = {83, 84, 85, 86, 82, 87};
inline constexpr Band kBand6 = {89, 90, 91, 92, 88, 93};
inline constexpr Band kBand7 = {95, 96, 97, 98, 94, 99};
inline constexpr Band kBand8 = {101, 102, 103, 104, 100, 105};
inline constexpr Band kBands[8] = {kBand1, kBand2, kBand3, kBand4, kBand5, kBand6, kBand7, kBand8};
}  // namespace eq8Ids
