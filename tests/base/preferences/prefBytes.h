// Preference files made by hand, field by field from the documented layout,
// so tests and the fuzz replay compare the store with bytes it did not make.
#pragma once

#include <cstdint>
#include <string>

namespace qvxTestPref {

using Bytes = std::string;

inline void put32(Bytes& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = char(uint32_t(v) >> (8 * i));
}

// UTF-32BE of plain ASCII text into a field.
inline void putAscii(Bytes& b, size_t at, const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
        b[at + 4 * i + 3] = text[i];
}

inline Bytes header(int32_t version = 6)
{
    Bytes b("qvspref\0\0\0\0\0", 12);
    put32(b, 8, version);
    return b;
}

inline Bytes intRecord(const std::string& key, int32_t value, int32_t min = INT32_MIN, int32_t max = INT32_MAX,
                       int32_t recordClass = 1, int32_t type = 1)
{
    Bytes b(1692, '\0');
    put32(b, 0, 1692);
    putAscii(b, 4, key);
    put32(b, 1544, type);
    put32(b, 1548, recordClass);
    put32(b, 1680, value);
    put32(b, 1684, min);
    put32(b, 1688, max);
    return b;
}

inline Bytes stringRecord(const std::string& key, const std::string& value, int32_t recordClass = 1)
{
    Bytes b(3728, '\0');
    put32(b, 0, 3728);
    putAscii(b, 4, key);
    put32(b, 1544, 7);
    put32(b, 1548, recordClass);
    putAscii(b, 1680, value);
    return b;
}

}  // namespace qvxTestPref
