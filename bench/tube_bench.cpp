// ns per sample of the tube stage's steps: a 12AX7 plate follower for the
// single-ended steps, an EL34 pair for the push-pull step, both driven hard
// enough to reach the tables' curved and clipped parts. The mono runs feed
// channel 0 alone; the stereo runs feed both channels sample by sample, as
// the amplifiers do, and count ns per sample of one channel. The steps run
// in the build of the sample loops the modules take (QVX_ISA=baseline holds
// the baseline).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "base/core/qvxWideIsa.h"
#include "dsp/circuit/qvxcTube3.h"

namespace {

enum Step { single, oversampled, pushPull };

template <typename T, int Q, Step step, int channels = 1>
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
        // in the build of the sample loops the modules run
        qvxRunSampleLoop([&] {
            for (T x : input) {
                for (int c = 0; c < channels; ++c) {
                    const T v = c == 0 ? x : T(0.7) * x;
                    if constexpr (step == single)
                        sink += stage.processSample(v, T(0.9), c);
                    else if constexpr (step == oversampled)
                        sink += stage.processSampleOversampled(v, T(0.9), c);
                    else
                        sink += stage.processPushPull(v, -v, T(0.9), c);
                }
            }
        });
        benchmark::DoNotOptimize(sink);
    }
    const double samples = double(state.iterations()) * double(input.size()) * channels;
    state.SetItemsProcessed(int64_t(samples));
    state.counters["ns/sample"] = benchmark::Counter(samples,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(tubeStep<float, 0, single>)->Name("tube/single/float");
BENCHMARK(tubeStep<double, 1, single>)->Name("tube/single/double");
BENCHMARK(tubeStep<float, 0, oversampled>)->Name("tube/oversampled/float");
BENCHMARK(tubeStep<double, 1, oversampled>)->Name("tube/oversampled/double");
BENCHMARK(tubeStep<float, 0, pushPull>)->Name("tube/pushPull/float");
BENCHMARK(tubeStep<double, 1, pushPull>)->Name("tube/pushPull/double");
BENCHMARK(tubeStep<float, 0, single, 2>)->Name("tube/single/float/stereo");
BENCHMARK(tubeStep<double, 1, single, 2>)->Name("tube/single/double/stereo");
BENCHMARK(tubeStep<float, 0, oversampled, 2>)->Name("tube/oversampled/float/stereo");
BENCHMARK(tubeStep<double, 1, oversampled, 2>)->Name("tube/oversampled/double/stereo");
BENCHMARK(tubeStep<float, 0, pushPull, 2>)->Name("tube/pushPull/float/stereo");
BENCHMARK(tubeStep<double, 1, pushPull, 2>)->Name("tube/pushPull/double/stereo");
