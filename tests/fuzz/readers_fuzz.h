// Fuzz entries for the stored-input readers that are not programs, banks or
// presets: speaker-model files, ".aeg" skin images (and plain images from
// memory), and module parameter files. Shared by the libFuzzer targets
// (clang, run_fuzz_readers.sh) and the replay test (any compiler). Each feeds
// one input and checks what must hold after it; a broken rule aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The input is a speaker-model file, loaded into a float and a double model.
void qvxFuzzSpeakerModel(const uint8_t* data, size_t size);
// The input is an ".aeg" file, loaded from disk, and a PNG stream, loaded
// from memory.
void qvxFuzzAegImage(const uint8_t* data, size_t size);
// Byte 0 picks a registered product module kind, the rest is its parameter
// file.
void qvxFuzzModuleParams(const uint8_t* data, size_t size);

// Valid inputs to start from, per target: "speaker", "aeg", "params".
std::vector<std::string> qvxFuzzReaderSeeds(const std::string& which);
// Writes them into folder (the corpus of run_fuzz_readers.sh).
void qvxFuzzWriteReaderSeeds(const std::string& folder, const std::string& which);
