// Fuzz entries for the stored text files of the shell and the developer
// tools: the RTAS shell's ".bax" settings and a simulator's probe export.
// Shared by the libFuzzer targets (clang) and the replay test (any
// compiler). Each feeds one input and checks what must hold after it; a
// broken rule aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The input is a ".bax" settings text, read line by line into the store.
void qvxFuzzShellSettings(const uint8_t* data, size_t size);
// The input is a probe file, read from disk into curves.
void qvxFuzzProbeFile(const uint8_t* data, size_t size);

// Valid inputs to start from: "settings" or "probe".
std::vector<std::string> qvxFuzzTextSeeds(const std::string& which);
