// libFuzzer target: vsthost records with the plug-in they name present.
// Built with clang by run_fuzz_stored.sh; QVX_FUZZ_SEEDS=<folder> writes
// valid inputs there first.
#include <cstdlib>

#include "tests/fuzz/stored_fuzz.h"
#include "tests/fuzz/fuzzCpuBudget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("QVX_FUZZ_SEEDS"))
        qvxFuzzWriteStoredSeeds(folder, "hosted");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const qvxFuzzCpuBudget budget;
    qvxFuzzHostedRecord(data, size);
    return 0;
}
