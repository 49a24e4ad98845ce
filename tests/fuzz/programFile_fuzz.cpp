// libFuzzer target: exported program files imported into a bank.
// Built with clang by run_fuzz_programs.sh; QVX_FUZZ_SEEDS=<folder> writes
// a valid input there first.
#include <cstdlib>

#include "tests/fuzz/programs_fuzz.h"
#include "tests/fuzz/fuzzCpuBudget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("QVX_FUZZ_SEEDS"))
        qvxFuzzWriteSeeds(folder, "program");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const qvxFuzzCpuBudget budget;
    qvxFuzzProgramFile(data, size);
    return 0;
}
