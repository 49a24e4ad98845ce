// libFuzzer target: the VST host's plug-in list and folder files.
// Built with clang (see text_fuzz.cmake); start it on the seeds the replay
// test uses, written by QVX_FUZZ_SEEDS=<folder>.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzz/text_fuzz.h"
#include "tests/fuzz/fuzzCpuBudget.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = std::getenv("QVX_FUZZ_SEEDS")) {
        const std::vector<std::string> seeds = qvxFuzzTextSeeds("plugins");
        for (size_t k = 0; k < seeds.size(); ++k)
            std::ofstream(std::string(folder) + "/seed-pluginList-" + std::to_string(k), std::ios::binary) << seeds[k];
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const qvxFuzzCpuBudget budget;
    qvxFuzzPluginList(data, size);
    return 0;
}
