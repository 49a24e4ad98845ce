// Names of PortAudio host API types, indexed by type number, for the audio
// devices dialog and the audio messages. The table ends with an empty name.
#pragma once

#include <cstdint>

inline constexpr int32_t QVX_HOST_API_NAME_COUNT = 14;   // 0 to 12 and the empty end
extern const char* const qvxHostApiTypeNames[QVX_HOST_API_NAME_COUNT];

// The name of a type; "Unknown" outside the table.
const char* qvxHostApiName(int32_t type);
