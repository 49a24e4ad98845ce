// Fuzz entries for the plug-in library as a host loads it: a copy of
// CorvaneVst.so in a folder of its own, loaded through our loader and
// started, takes the input as effSetChunk; and the RTAS shell with that copy
// as its ".bin" takes it as the chunk a host restores. Shared by the
// libFuzzer targets (clang) and the replay test (any compiler). Each checks
// what must hold after the input; a broken rule aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The bytes as effSetChunk (a program); then the chunk the effect answers
// loads again unchanged, a few blocks of audio stay finite, and the
// effect's first program loads back.
void qvxFuzzPluginChunk(const uint8_t* data, size_t size);
// The bytes as the shell's 'tkps' chunk, header and size word included,
// handed over with their length: refused, the process's chunk is as it was;
// taken, its chunk restores unchanged into the process and the audio stays
// finite.
void qvxFuzzRtasChunk(const uint8_t* data, size_t size);

// Valid inputs: "vst" (program chunks of the effect) or "rtas" (the same,
// each behind the shell's chunk header).
std::vector<std::string> qvxFuzzPluginSeeds(const std::string& which);
