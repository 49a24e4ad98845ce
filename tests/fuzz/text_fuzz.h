// Fuzz entries for stored text files: the RTAS shell's ".bax" settings, a
// simulator's probe export, and the VST host's plug-in list and folders.
// Shared by the libFuzzer targets (clang) and the replay test (any
// compiler). Each feeds one input and checks what must hold after it; a
// broken rule aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The input is a ".bax" settings text, read into the store by the shell's reader.
void qvxFuzzShellSettings(const uint8_t* data, size_t size);
// The input is a probe file, read from disk into curves.
void qvxFuzzProbeFile(const uint8_t* data, size_t size);

// The input is "vst_plugins.ini" and, from its first NUL on, "vst_paths.ini"
// of a data folder of the fuzzer's own.
void qvxFuzzPluginList(const uint8_t* data, size_t size);

// Valid inputs to start from: "settings", "probe" or "plugins".
std::vector<std::string> qvxFuzzTextSeeds(const std::string& which);
