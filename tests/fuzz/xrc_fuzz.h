// Fuzz entry for XRC skin files: the bytes are a skin file, loaded the way
// the program loads skins (a resource object with our control handlers and
// the toolkit's panel, menu, dialog and text handlers) and every top-level
// object in it created under a hidden frame, then destroyed. Loading makes
// windows, so it needs a display: the libFuzzer target runs under Xvfb (one
// server per fuzzing job, see run_fuzz_xrc.sh), the replay test under the
// Xvfb the window tests get. A broken rule aborts, or fails the replay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

void qvxFuzzXrcSkin(const uint8_t* data, size_t size);

// The XRC files of the tree (the product skin, the test skins, the fuzz
// seeds of tests/fuzz/seeds/xrc), read at each call, so a skin that grows
// is taken as it is.
std::vector<std::string> qvxFuzzXrcSeeds();
void qvxFuzzWriteXrcSeeds(const std::string& folder);
