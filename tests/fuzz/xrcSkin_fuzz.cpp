// libFuzzer target: XRC skin files. Built with clang by run_fuzz_xrc.sh,
// which runs it under Xvfb; QVX_FUZZ_SEEDS=<folder> writes the tree's XRC
// files there first.
#include <cstdlib>

#include "tests/fuzz/xrc_fuzz.h"
#include "tests/fuzz/fuzzCpuBudget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("QVX_FUZZ_SEEDS"))
        qvxFuzzWriteXrcSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const qvxFuzzCpuBudget budget;
    qvxFuzzXrcSkin(data, size);
    return 0;
}
