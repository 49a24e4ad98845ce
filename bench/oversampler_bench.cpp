// The 64-bit engine's four-times resampler alone: one host block of 256
// frames of both channels raised and brought back, as the engine does it per
// block, and the same one channel at a time. Items are host frames, so ns per
// frame = 1e9 / items_per_second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/resampling/qvxcOversampler.h"

namespace {

constexpr int kFrames = 256;

// together: both channels in one call, as the engine passes a stereo block;
// otherwise one call per channel, as for a mono block or a skipped one.
template <typename T, int Q, bool together>
void UpAndDown(benchmark::State& state)
{
    qvxcOversampler<T, Q> o;
    std::vector<T> source[2], x[2];
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < kFrames; ++i)
            source[c].push_back(T(0.5 * std::sin(0.05 * i + c)));
        x[c].resize(4 * kFrames);
    }
    for (auto _ : state) {
        for (int c = 0; c < 2; ++c)
            std::copy(source[c].begin(), source[c].end(), x[c].begin());
        if (together) {
            o.upsample(x[0].data(), x[1].data(), kFrames);
            o.downsample(x[0].data(), x[1].data(), kFrames);
        } else {
            for (int c = 0; c < 2; ++c)
                o.upsample(x[c].data(), kFrames, c);
            for (int c = 0; c < 2; ++c)
                o.downsample(x[c].data(), kFrames, c);
        }
        benchmark::DoNotOptimize(x[0].data());
        benchmark::DoNotOptimize(x[1].data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

} // namespace

BENCHMARK_TEMPLATE(UpAndDown, double, 1, true);
BENCHMARK_TEMPLATE(UpAndDown, double, 1, false);
BENCHMARK_TEMPLATE(UpAndDown, float, 0, true);
