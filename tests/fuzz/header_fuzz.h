// Fuzz entry for a bank as the chain header shows it: the bytes are a bank
// file in the bank folder, the header's lists are refilled from the bank
// cache, the bank is chosen in its drop-down and each of its programs in
// the other, as a player would. Loading the skin makes windows, so it needs
// a display: the libFuzzer target runs under Xvfb, the replay test under the
// Xvfb the window tests get. A broken rule aborts, or fails the replay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

void qvxFuzzChainHeaderBank(const uint8_t* data, size_t size);

// Valid banks to start from: the starter bank of the build, and banks of
// one and of two programs made by the engine.
std::vector<std::string> qvxFuzzChainHeaderSeeds();
