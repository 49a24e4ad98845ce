// What a skipped block costs on the audio thread, after the longest host
// block the engine has seen was 64 frames or 65536 frames: a skipped block
// should cost the same either way.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "engine/wrapper/qvxFormatWrapper.h"

namespace {

class QuietHost : public qvxFormatWrapper {
public:
    void setParameterAutomatedBool(int32_t, bool) override {}
    void setParameterAutomatedInt(int32_t, int32_t, int32_t, int32_t) override {}
    void setParameterAutomatedFloat(int32_t, float, float, float) override {}
    std::string getHostFormatName() override { return "skipped_block_bench"; }
    void beginEdit(int32_t) override {}
    void endEdit(int32_t) override {}
};

template <typename T, int Q>
void skippedBlock(benchmark::State& state)
{
    QuietHost host;
    CvxNative_regular<T, Q> engine(&host);
    const int32_t longest = int32_t(state.range(0));
    std::vector<float> l(size_t(longest), 0.1f), r(size_t(longest), 0.1f);
    float* io[2] = {l.data(), r.data()};
    engine.processHostBlock(io, io, longest);
    engine.doSkipProcessing(false, false);
    for (auto _ : state) {
        engine.processHostBlock(io, io, 64);
        benchmark::ClobberMemory();
    }
    engine.dontSkipProcessing();
}

}  // namespace

BENCHMARK_TEMPLATE(skippedBlock, float, 0)->Arg(64)->Arg(65536);
BENCHMARK_TEMPLATE(skippedBlock, double, 1)->Arg(64)->Arg(65536);
