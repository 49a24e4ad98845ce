#pragma once
// Impulse settings of an FFT convolver: a stored record kept inside module
// state blocks (little-endian, byte-exact, 336 bytes). The convolver copies it
// as raw bytes, so it may lie at any address.

#include "base/core/qvxRecordIO.h"
#include <cstdint>

#pragma pack(push, 1)
struct qvxcFFTConvolverParams
{
  char impulseFile[256];   // zero-terminated file name, relative to the folder or absolute
  int32_t relativePath;    // 2006: impulseFile is relative to the folder given to loadImpulse
  int32_t halfRate;        // 2006: the convolution runs at half the engine rate
  float mix;               // wet amount 0 to 10, handed to setMix
  uint8_t reserved[68];    // not read by the convolver; copied with the record
};
#pragma pack(pop)
static_assert(sizeof(qvxcFFTConvolverParams) == 336, "stored record size");

// The stored value of a switch that is on.
