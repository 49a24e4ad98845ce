// Little-endian words of stored records (state records, preset blobs,
// program chunks). Records are written field by field through these, so the
// bytes on disk never depend on the compiler's layout of a struct.
#pragma once

#include <cstdint>
#include <cstring>

inline void qvxPutLE32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline uint32_t qvxGetLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void qvxPutLEInt32(uint8_t* p, int32_t v)
{
    qvxPutLE32(p, uint32_t(v));
}

inline int32_t qvxGetLEInt32(const uint8_t* p)
{
    return int32_t(qvxGetLE32(p));
}

inline void qvxPutLEFloat(uint8_t* p, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    qvxPutLE32(p, bits);
}

inline float qvxGetLEFloat(const uint8_t* p)
{
    const uint32_t bits = qvxGetLE32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
