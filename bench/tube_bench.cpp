// ns per sample of the tube stage's steps: a 12AX7 plate follower for the
// single-ended steps, an EL34 pair for the push-pull step, both driven hard
// enough to reach the tables' curved and clipped parts.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "primitives/qvxModeling/qvxcTube3.h"

namespace {

enum Step { single, oversampled, pushPull };

template <typename T, int Q, Step step>
void tubeStep(benchmark::State& state)
{
    qvxcTubeParams p;
    qvxcTubeTypes::loadTubeType(step == pushPull ? 15 : 1, &p);
    qvxcTube3<T, Q> stage;
    stage.prepare(T(48000), &p);

    const T amplitude = step == pushPull ? T(40) : T(2);
    std::vector<T> input(4096);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = amplitude * T(std::sin(2 * M_PI * 220 * double(i) / 48000) + 0.3 * std::sin(i * 0.37));

    T sink = 0;
    for (auto _ : state) {
        for (T x : input) {
            if constexpr (step == single)
                sink += stage.processSample(x, T(0.9), 0);
            else if constexpr (step == oversampled)
                sink += stage.processSampleOversampled(x, T(0.9), 0);
            else
                sink += stage.processPushPull(x, -x, T(0.9), 0);
        }
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(input.size()));
    state.counters["ns/sample"] = benchmark::Counter(double(state.iterations()) * double(input.size()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(tubeStep<float, 0, single>)->Name("tube/single/float");
BENCHMARK(tubeStep<double, 1, single>)->Name("tube/single/double");
BENCHMARK(tubeStep<float, 0, oversampled>)->Name("tube/oversampled/float");
BENCHMARK(tubeStep<double, 1, oversampled>)->Name("tube/oversampled/double");
BENCHMARK(tubeStep<float, 0, pushPull>)->Name("tube/pushPull/float");
BENCHMARK(tubeStep<double, 1, pushPull>)->Name("tube/pushPull/double");
