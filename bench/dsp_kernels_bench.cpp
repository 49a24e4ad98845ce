// ns per sample of the per-sample kernels owners run in their loops. Each
// iteration runs one block; items processed are samples, so
// ns per sample = 1e9 / items_per_second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dsp/filters/qvxcAutoLut.h"
#include "dsp/filters/qvxcGenfilter.h"

namespace {

// Samples per pass of a timing loop. The same constant sizes the buffers, bounds the loops and
// scales the item counts, so changing it leaves the per-sample figures comparable.
constexpr int kBlock = 4096;

// Sums two sines of 0.013 and 0.21 radians per sample, computed in double and then narrowed to T.
// The sum stays within 1.3 times amplitude: 0.5 gives at most 0.65, 4.0 at most 5.2.
template <typename T>
std::vector<T> testSignal(double amplitude)
{
    std::vector<T> x(kBlock);
    for (int n = 0; n < kBlock; ++n)
        x[n] = T(amplitude * (std::sin(0.013 * n) + 0.3 * std::sin(0.21 * n)));
    return x;
}

// The coefficients are worked out once, before timing. The filter is not set up again between
// passes, so each pass starts from the state the last one left, with the input jumping from its
// end back to its start.
template <typename T, int Q>
void SecondOrderStep(benchmark::State& state)
{
    qvxcGenfilter<T, Q> filter;
    filter.setupEQ(T(44100), T(800), T(6), T(1.2f));
    const std::vector<T> x = testSignal<T>(0.5);
    std::vector<T> y(kBlock);
    for (auto _ : state) {
        for (int n = 0; n < kBlock; ++n)
            y[n] = filter.processSecondOrder(x[n], 0);
        // Handing over the pointer makes the buffer visible to the optimiser as used, and
        // ClobberMemory makes it treat memory as read. Without them the stores to y, and the
        // filtering behind them, could be dropped.
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

// Both channels sample by sample, as stereo owners run a filter: ns per
// sample of one channel.
template <typename T, int Q>
void SecondOrderStepStereo(benchmark::State& state)
{
    qvxcGenfilter<T, Q> filter;
    filter.setupEQ(T(44100), T(800), T(6), T(1.2f));
    const std::vector<T> x = testSignal<T>(0.5);
    std::vector<T> y[2] = {std::vector<T>(kBlock), std::vector<T>(kBlock)};
    for (auto _ : state) {
        for (int n = 0; n < kBlock; ++n) {
            y[0][n] = filter.processSecondOrder(x[n], 0);
            y[1][n] = filter.processSecondOrder(-x[n], 1);
        }
        benchmark::DoNotOptimize(y[0].data());
        benchmark::DoNotOptimize(y[1].data());
        benchmark::ClobberMemory();
    }
    // Two filter steps run per n, so a pass counts 8192 items. Counting 4096 would double the ns
    // per sample against SecondOrderStep.
    state.SetItemsProcessed(state.iterations() * 2 * kBlock);
}

// Pairs setupLSm with processFirstOrder, where the second-order benchmarks pair setupEQ with
// processSecondOrder. One channel is run.
template <typename T, int Q>
void FirstOrderStep(benchmark::State& state)
{
    qvxcGenfilter<T, Q> filter;
    filter.setupLSm(T(44100), T(300), T(4));
    const std::vector<T> x = testSignal<T>(0.5);
    std::vector<T> y(kBlock);
    for (auto _ : state) {
        for (int n = 0; n < kBlock; ++n)
            y[n] = filter.processFirstOrder(x[n], 0);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

template <typename T, int Q>
struct Soft : qvxcLutTransferFunction<T, Q>
{
    // Evaluated in double for either T, so the float table is rounded once, from the double
    // result.
    T transfer(T x) override { return T(std::tanh(double(x))); }
};

// The tube stage's instance: 4096 entries, two tables; inputs both inside the
// range and beyond either end.
template <typename T, int Q>
void TableLookup(benchmark::State& state)
{
    Soft<T, Q> soft;
    qvxcAutoLut<4096, 2, T, Q> lut;
    // Filling happens before the timing loop, so the cost of tanh stays out of the lookup figure.
    lut.fillTable(T(-4), T(4), &soft, 0);
    // Amplitude 4.0 lets the signal swing to about 5.2 either way, past the table's ends at -4 and
    // 4.
    const std::vector<T> x = testSignal<T>(4.0);
    std::vector<T> y(kBlock);
    for (auto _ : state) {
        for (int n = 0; n < kBlock; ++n)
            y[n] = lut.lookup(x[n], 0);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

BENCHMARK_TEMPLATE(SecondOrderStep, float, 0);
BENCHMARK_TEMPLATE(SecondOrderStep, double, 1);
BENCHMARK_TEMPLATE(SecondOrderStepStereo, float, 0);
BENCHMARK_TEMPLATE(SecondOrderStepStereo, double, 1);
BENCHMARK_TEMPLATE(FirstOrderStep, float, 0);
BENCHMARK_TEMPLATE(FirstOrderStep, double, 1);
BENCHMARK_TEMPLATE(TableLookup, float, 0);
BENCHMARK_TEMPLATE(TableLookup, double, 1);

} // namespace
