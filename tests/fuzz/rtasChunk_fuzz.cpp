// libFuzzer target: the RTAS shell's program chunk restored over the plug-in library.
// QVX_FUZZ_SEEDS=<folder> writes valid inputs there first.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzz/fuzzCpuBudget.h"
#include "tests/fuzz/plugin_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("QVX_FUZZ_SEEDS")) {
        const std::vector<std::string> seeds = qvxFuzzPluginSeeds("rtas");
        for (size_t k = 0; k < seeds.size(); ++k)
            std::ofstream(std::string(folder) + "/seed-rtas-" + std::to_string(k), std::ios::binary) << seeds[k];
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const qvxFuzzCpuBudget budget;
    qvxFuzzRtasChunk(data, size);
    return 0;
}
