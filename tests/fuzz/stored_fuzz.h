// Fuzz entries for the stored inputs that are not programs or banks: text
// and ini files (with the options and the registry reader on top), stored
// paths, module preset blobs of every registered kind, and program chunks
// through the product engine. Shared by the libFuzzer targets (clang,
// run_fuzz_stored.sh) and the replay test (any compiler). Each feeds one
// input and checks what must hold after it; a broken rule aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Text input: one flag byte, the lengths of a section, a key and a value
// (one byte each), those three texts, then the file's bytes. The file is
// decoded, re-encoded and looked up in; one setValue is made on it; it is
// read and written as options.ini; it is read as a registry file.
void qvxFuzzTextFile(const uint8_t* data, size_t size);
// Flag byte (bit 0: relative to the folder), then the stored name.
void qvxFuzzStoredPath(const uint8_t* data, size_t size);
// Byte 0 picks a registered module kind, byte 1 the blob type (10 or 11),
// the rest is the blob, loaded in the float and the double engine.
void qvxFuzzModulePreset(const uint8_t* data, size_t size);
// Byte 0 picks the blob type (bit 0: long), the rest is a vsthost record,
// loaded in the float and the double engine with the recorder plug-in
// listed, so a record that names it loads it at the prepare and hands it
// its data.
void qvxFuzzHostedRecord(const uint8_t* data, size_t size);
// How many chunks those records have handed to the plug-in so far.
size_t qvxFuzzHostedChunksHandedOver();
// A program chunk through both product engines, then the MIDI map of what
// was loaded and a block of audio.
void qvxFuzzProductChunk(const uint8_t* data, size_t size);

// Builds a text input from its parts.
std::string qvxFuzzTextInput(uint8_t flags, const std::string& section, const std::string& key,
                             const std::string& value, const std::string& file);
// Valid inputs to start from, per target: "text", "path", "preset", "chunk",
// "hosted".
std::vector<std::string> qvxFuzzStoredSeeds(const std::string& which);
// How many seeds "preset" and "chunk" give, known before any engine is made
// (the replay test makes one test case per seed).
size_t qvxFuzzPresetSeedCount();
size_t qvxFuzzChunkSeedCount();
// Writes them into folder (the corpus of run_fuzz_stored.sh).
void qvxFuzzWriteStoredSeeds(const std::string& folder, const std::string& which);
