#pragma once
// Sample hygiene shared by the engine core, the components and the building
// blocks: the reading rule for stored floats, the decibel conversion and the
// flush applied to every recursive result. Header-only and in the base layer:
// one rule for the whole tree.

#include <bit>
#include <cmath>
#include <cstdint>

// The dB value that stands for silence (level 0) in both directions: the most
// negative float. A double engine uses the float value widened.
inline constexpr float qvxSilenceDb = -3.4028235e38f;

// Stored floats: zero or a denormal reads 0, infinity or NaN reads 0.5,
// anything else is used unchanged. Every float taken from a parameter record
// goes through this, so a corrupt program can't push NaN into a design.
inline float qvxSanitizedFloat(float value)
{
    const uint32_t exponent = std::bit_cast<uint32_t>(value) & 0x7f800000u;
    if (exponent == 0)
        return 0.0f;
    if (exponent == 0x7f800000u)
        return 0.5f;
    return value;
}

inline double qvxSanitizedFloat(double value)
{
    const uint64_t exponent = std::bit_cast<uint64_t>(value) & 0x7ff0000000000000ull;
    if (exponent == 0)
        return 0.0;
    if (exponent == 0x7ff0000000000000ull)
        return 0.5;
    return value;
}

inline float qvxSanitizedFloat(const float* value)
{
    return qvxSanitizedFloat(*value);
}

// level = exp(dB / 8.656): 8.656 (not 20 / ln 10) makes +6 dB a factor of
// 2.0. The double form divides by the float constant widened, so both engines
// agree.
inline float qvxDbToLin(float dB)
{
    if (dB == qvxSilenceDb)
        return 0.0f;
    return std::exp(dB / 8.656f);
}

inline double qvxDbToLin(double dB)
{
    if (dB == double(qvxSilenceDb))
        return 0.0;
    return std::exp(dB / double(8.656f));
}

// dB = ln(level) x 4.328 x 2; a level of 0 or below (and NaN) is silence.
inline float qvxLinToDb(float level)
{
    if (!(level > 0.0f))
        return qvxSilenceDb;
    return float(std::log(double(level)) * 4.328 * 2.0);
}

inline double qvxLinToDb(double level)
{
    if (!(level > 0.0))
        return double(qvxSilenceDb);
    return std::log(level) * 4.328 * 2.0;
}

// Flush applied to every recursive result before it is stored. float: a value
// whose exponent field is 0 (zero or denormal) becomes 0. double: a value whose
// biased exponent is 0 or 1 (magnitude below 2^-1021) becomes 0. In both, an
// infinite or NaN result becomes 0 as well: stored in a history it would
// otherwise poison every later sample of the recursion.
inline float qvxFlushDenormal(float y)
{
    const uint32_t exponent = std::bit_cast<uint32_t>(y) & 0x7f800000u;
    // exponent fields 1..254 map to 0..0x7e800000; 0 wraps above, 255 lies above
    return (exponent - 0x00800000u) > 0x7e800000u ? 0.0f : y;
}

inline double qvxFlushDenormal(double y)
{
    const uint32_t exponent = uint32_t(std::bit_cast<uint64_t>(y) >> 32) & 0x7ff00000u;
    // biased exponents 2..2046 map to 0..0x7fc00000; 0 and 1 wrap above, 2047 lies above
    return (exponent - 0x00200000u) > 0x7fc00000u ? 0.0 : y;
}
