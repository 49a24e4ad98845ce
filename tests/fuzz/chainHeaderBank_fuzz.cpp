// libFuzzer target: a bank as the chain header shows it. Run it under
// xvfb-run; QVX_FUZZ_SEEDS=<folder> writes valid inputs there first.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzz/fuzzCpuBudget.h"
#include "tests/fuzz/header_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("QVX_FUZZ_SEEDS")) {
        const std::vector<std::string> seeds = qvxFuzzChainHeaderSeeds();
        for (size_t k = 0; k < seeds.size(); ++k)
            std::ofstream(std::string(folder) + "/seed-bank-" + std::to_string(k), std::ios::binary) << seeds[k];
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const qvxFuzzCpuBudget budget;
    qvxFuzzChainHeaderBank(data, size);
    return 0;
}
