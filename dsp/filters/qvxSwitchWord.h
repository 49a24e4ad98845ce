#pragma once
// Switch and integer words of stored parameter records. A switch holds 2006
// for on and 0 for off; any other value counts as off, so a zeroed or corrupt
// word never switches anything on.

#include "base/core/qvxRecordIO.h"
#include <cstdint>

inline bool isSwitchOn(const int32_t* word)
{
    return qvxSwitchIsOn(*word);
}

// Writes the switch to the record word and to the caller's copy.
inline void qvxStoreSwitch(int32_t* word, int32_t* out, bool on)
{
    *word = on ? QVX_SWITCH_ON : 0;
    *out = *word;
}

// Also stores float bit patterns, which is why it takes the raw word.
inline void qvxStoreInt(int32_t* word, int32_t* out, int32_t value)
{
    *word = value;
    *out = value;
}

inline int32_t qvxLoadInt(const int32_t* word)
{
    return *word;
}
