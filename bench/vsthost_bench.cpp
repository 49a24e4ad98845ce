// Cost per sample of the VST host module in both engines: with LSP's Delay
// Compensator Stereo (a plug-in that does little, so the host's own share
// shows), and with no plug-in (the 64-bit engine's rate filters alone).
// Blocks of 256 samples at the engine's internal rate, stereo; 48 kHz stream.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "CorvaneTrion/engine/CvxNative_regular.h"
#include "CorvaneTrion/modules/effects/vsthost.h"

namespace {

constexpr int32_t kBlock = 256;
const char* const kDelay = "/usr/lib/vst/lsp-plugins/comp-delay-stereo.so";

template <typename T, int Q>
void vsthostBlock(benchmark::State& state, bool plugin)
{
    CvxNative_regular<T, Q> engine(nullptr);
    engine.LoadModuleCoreCategories();
    engine.LoadModuleCoreList();
    engine.setExternalSampleRate(48000.0f);
    auto* module = dynamic_cast<vsthost<T, Q>*>(engine.createNewModule("vsthost"));
    if (!module) {
        state.SkipWithError("no vsthost module");
        return;
    }
    module->prepare();
    if (plugin && !module->host().loadPlugin(kDelay)) {
        state.SkipWithError("LSP Delay Compensator Stereo not installed");
        delete module;
        return;
    }
    std::vector<T> left(kBlock), right(kBlock);
    uint64_t n = 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < kBlock; ++i, ++n) {
            left[size_t(i)] = T(0.5 * std::sin(double(n) * 0.0313));
            right[size_t(i)] = left[size_t(i)];
        }
        T* io[2] = {left.data(), right.data()};
        if constexpr (Q == 0)
            module->processFloatBuffers(io, kBlock, 2);
        else
            module->processDoubleBuffers(io, kBlock, 2);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["s/sample"] = benchmark::Counter(double(state.iterations()) * kBlock,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    delete module;
}

void floatWithPlugin(benchmark::State& s) { vsthostBlock<float, 0>(s, true); }
void doubleWithPlugin(benchmark::State& s) { vsthostBlock<double, 1>(s, true); }
void floatEmpty(benchmark::State& s) { vsthostBlock<float, 0>(s, false); }
void doubleEmpty(benchmark::State& s) { vsthostBlock<double, 1>(s, false); }

}  // namespace

BENCHMARK(floatWithPlugin);
BENCHMARK(doubleWithPlugin);
BENCHMARK(floatEmpty);
BENCHMARK(doubleEmpty);
