// libFuzzer target: speaker-model files (both layouts).
// Built with clang by run_fuzz_readers.sh; QVX_FUZZ_SEEDS=<folder> writes
// valid inputs there first.
#include <cstdlib>

#include "tests/fuzz/readers_fuzz.h"
#include "tests/fuzz/fuzzCpuBudget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("QVX_FUZZ_SEEDS"))
        qvxFuzzWriteReaderSeeds(folder, "speaker");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const qvxFuzzCpuBudget budget;
    qvxFuzzSpeakerModel(data, size);
    return 0;
}
