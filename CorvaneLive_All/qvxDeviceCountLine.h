// The splash line that says how many devices of a kind were found, in words
// a player reads: "No MIDI input device found", "1 audio device found",
// "3 audio devices found".
#pragma once

#include <string>

// kind is the singular noun phrase ("audio device"); its plural adds "s".
std::string qvxDeviceCountLine(int count, const std::string& kind);
