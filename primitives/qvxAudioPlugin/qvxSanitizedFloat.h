// The reading rule for floats kept in stored records (state records, program
// chunks): a record may come from a damaged file or an older program, so no
// stored float reaches arithmetic unchecked.
#pragma once

#include <cstdint>
#include <cstring>

// 0 for a value whose exponent bits are all zero (zero or denormal), 0.5 for
// an infinity or NaN, the value itself otherwise. No side effect: the stored
// word keeps what it holds.
inline float qvxSanitizedFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint32_t exponent = bits & 0x7f800000u;
    if (exponent == 0)
        return 0.0f;
    if (exponent == 0x7f800000u)
        return 0.5f;
    return value;
}

inline float qvxSanitizedFloat(const float* value)
{
    return qvxSanitizedFloat(*value);
}
