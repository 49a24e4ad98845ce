// Fuzz entries for programs and banks, shared by the libFuzzer targets
// (clang, run_fuzz_programs.sh) and the replay test (any compiler). Each
// feeds one input to a reader and checks what must hold after it: a refused
// input leaves the rack, the banks and every file as they were; an accepted
// one can be written and read back. A broken rule aborts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes as a program chunk, in the float and the double engine.
void qvxFuzzProgramChunk(const uint8_t* data, size_t size);
// The bytes as a bank file in the bank folder, and imported from outside it.
void qvxFuzzBankFile(const uint8_t* data, size_t size);
// The bytes as an exported program file imported into a bank.
void qvxFuzzProgramFile(const uint8_t* data, size_t size);

// Valid inputs of each kind to start from: a chunk of a rack of test
// modules, a bank of two such programs, an exported program.
std::string qvxFuzzSeedChunk();
std::string qvxFuzzSeedBank();
std::string qvxFuzzSeedProgramFile();
// Writes the seeds into folder (the corpus of run_fuzz_programs.sh).
void qvxFuzzWriteSeeds(const std::string& folder, const std::string& which);
