// The parameter ids vsthost answers; its setters, its panel and its tests
// name them from here. Beside the two levels they are the panel's ways into
// the plug-in, and the host's automation has no row for them.
#pragma once

#include <cstdint>

#include "CorvaneTrion/params/CvxStockParameters.h"

namespace vsthostIds {
inline constexpr int32_t kOutputLevel = CvxStockIds::kOutputLevel;  // dB
inline constexpr int32_t kInputLevel = CvxStockIds::kInputLevel;    // dB
inline constexpr int32_t kProgram = 139;                            // int: picks the plug-in's program with that index
inline constexpr int32_t kManager = 147;       // bool: runs the plug-in manager, whatever the value
inline constexpr int32_t kLoaded = 251;        // bool, read only: a plug-in is loaded
inline constexpr int32_t kName = 252;          // text, read only: the plug-in's name
inline constexpr int32_t kProgramIndex = 253;  // int: the program kProgramName names next
inline constexpr int32_t kProgramName = 254;   // text, read only
inline constexpr int32_t kEditor = 255;        // bool: opens or closes the editor, whatever the value
inline constexpr int32_t kProgramCount = 256;  // int, read only: the plug-in's programs, at most kMaxListedPrograms
inline constexpr int32_t kCurrentProgram = 257;  // int, read only: the plug-in's program now; -1 without a plug-in
inline constexpr int32_t kMaxListedPrograms = 128;  // programs a panel lists at most
}  // namespace vsthostIds
