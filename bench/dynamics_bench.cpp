// Per-sample cost of the nonlinear and dynamics blocks, in blocks of 512
// samples of a decaying, level-modulated sine (so the compressors and the gate
// move through their whole tables).

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dsp/circuit/qvxcDiode.h"
#include "dsp/dynamics/qvxCompressorRMS.h"
#include "dsp/dynamics/qvxcDiodeGate.h"
#include "dsp/dynamics/qvxcSimpleCompressor.h"

namespace
{
// Samples per pass. The test signal is a whole number of these blocks, which the wrap of offset in
// the benchmarks relies on.
constexpr int kBlock = 512;

// Makes 64 blocks, 32768 samples. The carrier repeats about every 100 samples; its envelope starts
// at 0.5, peaks at 1 near sample 5070, falls to 0 near 15200 and rises again, so the level spans
// silence to 1.5.
template <typename T>
std::vector<T> testSignal()
{
    std::vector<T> x(kBlock * 64);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<T>(1.5 * std::sin(i * 0.0627) * (0.5 + 0.5 * std::sin(i * 0.00031)));
    return x;
}

// The parameters are loaded and applied before timing; diodeSetParameters times the applying. The
// diode object lives across passes, so any state it holds carries on from block to block.
template <typename T, int Q>
void diodeClipper(benchmark::State& state)
{
    qvxcDiodeParams p{};
    qvxcDiode<T, Q>::loadDiodeType(1, &p);
    qvxcDiode<T, Q> d;
    d.setParameters(T(44100), &p, true);
    const std::vector<T> x = testSignal<T>();
    std::vector<T> y(kBlock);
    size_t offset = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; ++i)
            y[i] = d.processSymmetric(x[offset + i]);
        // Steps to the next block and wraps exactly: 32256 + 512 = 32768, which leaves 0. Because
        // the length is a multiple of kBlock, offset + i stays below x.size(). A length that is
        // not a multiple would let the last block read past the end.
        offset = (offset + kBlock) % x.size();
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

template <typename T, int Q>
void diodeGate(benchmark::State& state)
{
    qvxcDiodeGateParams p{};
    // Defaults go in first, so the two settings below replace theirs, and prepare then takes the
    // finished set. Loading the defaults later could undo them.
    qvxcDiodeGate<T, Q>::loadDefaults(&p);
    p.potSetting = 5;
    p.dividerGainDb = -3.5f;
    qvxcDiodeGate<T, Q> g;
    g.prepare(44100.0f, &p);
    const std::vector<T> x = testSignal<T>();
    std::vector<T> y(kBlock);
    size_t offset = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; ++i)
            y[i] = g.processSample(x[offset + i], 0);
        offset = (offset + kBlock) % x.size();
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

template <typename T, int Q>
void compressorRms(benchmark::State& state)
{
    qvxCompressorRMS<T, Q> c;
    c.setThreshold(T(-20));
    c.setRatio(T(0.25));
    c.setAttack(T(10));
    c.setRelease(T(100));
    const std::vector<T> x = testSignal<T>();
    std::vector<T> left(kBlock), right(kBlock);
    size_t offset = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            // The pair is written afresh from x before the call, so samples processed in an
            // earlier pass are not fed back in. These copies are part of the measured time.
            left[i] = x[offset + i];
            // The right channel is the left inverted: equal in magnitude at every sample, opposite
            // in sign.
            right[i] = -x[offset + i];
            c.process(left[i], right[i]);
        }
        offset = (offset + kBlock) % x.size();
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock); // stereo sample pairs
}

template <typename T, int Q>
void simpleCompressor(benchmark::State& state)
{
    // Filled by position, so the values depend on the order of the struct's fields.
    const qvxcSimpleCompressorParams p{-48.0f, 500.0f, 100.0f};
    qvxcSimpleCompressor<T, Q> c;
    c.prepare(T(44100), &p, true);
    const std::vector<T> x = testSignal<T>();
    std::vector<T> y(kBlock);
    size_t offset = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; ++i)
            y[i] = c.processSample(x[offset + i]);
        offset = (offset + kBlock) % x.size();
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

// Times setNoiseControl; prepare runs once, before the loop. No item count is set, so the result
// reads as time per call.
template <typename T, int Q>
void diodeGatePrepare(benchmark::State& state)
{
    qvxcDiodeGateParams p{};
    qvxcDiodeGate<T, Q>::loadDefaults(&p);
    qvxcDiodeGate<T, Q> g;
    g.prepare(44100.0f, &p);
    float pot = 0;
    for (auto _ : state)
    {
        g.setNoiseControl(pot);
        // Walks 0, 0.5, 1 and so on up to 10, then back to 0: 21 settings. The steps are exact in
        // float, so 10 is hit exactly. The figure is an average over the control's travel.
        pot = pot >= 10 ? 0 : pot + 0.5f;
    }
}

// Repeats the whole parameter setup with the same inputs, so the time is that of one call with
// loadDiodeType left out.
template <typename T, int Q>
void diodeSetParameters(benchmark::State& state)
{
    qvxcDiodeParams p{};
    qvxcDiode<T, Q>::loadDiodeType(1, &p);
    qvxcDiode<T, Q> d;
    for (auto _ : state)
        d.setParameters(T(44100), &p, true);
}
} // namespace

// The comma in the template arguments is accepted because the macro is variadic. The unnamed
// namespace above is still reachable here, within the same source file.
BENCHMARK(diodeClipper<float, 0>);
BENCHMARK(diodeClipper<double, 1>);
BENCHMARK(diodeGate<float, 0>);
BENCHMARK(diodeGate<double, 1>);
BENCHMARK(compressorRms<float, 0>);
BENCHMARK(compressorRms<double, 1>);
BENCHMARK(simpleCompressor<float, 0>);
BENCHMARK(simpleCompressor<double, 1>);
BENCHMARK(diodeGatePrepare<float, 0>);
BENCHMARK(diodeGatePrepare<double, 1>);
BENCHMARK(diodeSetParameters<float, 0>);
BENCHMARK(diodeSetParameters<double, 1>);
