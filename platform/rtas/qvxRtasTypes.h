// Small types shared by every part of the RTAS stand-in.
#pragma once

#include <cstdint>

// A four-character code as a 32-bit value, the first character in the most
// significant byte ('tkRT' is 0x746B5254).
using OSType = uint32_t;
using ComponentResult = int32_t;

constexpr OSType qvxRtasFourCC(const char (&c)[5])
{
    return (OSType(uint8_t(c[0])) << 24) | (OSType(uint8_t(c[1])) << 16) | (OSType(uint8_t(c[2])) << 8) |
           OSType(uint8_t(c[3]));
}
static_assert(qvxRtasFourCC("tkRT") == 0x746B5254u);

constexpr ComponentResult noErr = 0;
constexpr ComponentResult kRtasErrUnknownChunk = -20001;   // no chunk of that id
constexpr ComponentResult kRtasErrBadChunk = -20002;       // size word and bytes handed over disagree
constexpr ComponentResult kRtasErrBadControl = -20003;     // no control of that index

// A view port as the host hands it over: an opaque 32-bit handle, 0 for none.
using GrafPtr = uint32_t;
// The native window behind a port: an X11 Window id (0 for none).
using qvxNativeWindow = unsigned long;

struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};
