// libFuzzer target: program chunks through the float and the double engine.
// Built with clang by run_fuzz_programs.sh; QVX_FUZZ_SEEDS=<folder> writes
// a valid input there first.
#include <cstdlib>

#include "tests/fuzz/programs_fuzz.h"
#include "tests/fuzz/fuzzCpuBudget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("QVX_FUZZ_SEEDS"))
        qvxFuzzWriteSeeds(folder, "chunk");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const qvxFuzzCpuBudget budget;
    qvxFuzzProgramChunk(data, size);
    return 0;
}
