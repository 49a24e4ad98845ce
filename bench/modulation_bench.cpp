// ns per sample of the modulation blocks as their owners run them, on both
// channels. Each iteration runs one block of 4096 samples on each channel;
// items processed count the samples of every channel, so
// ns per sample and channel = 1e9 / items_per_second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/modulation/qvxcPhaser.h"
#include "dsp/modulation/qvxcReverbchannel.h"
#include "dsp/modulation/qvxcTremolo.h"
#include "dsp/modulation/qvxcVibrato.h"

namespace {

constexpr int kBlock = 4096;

template <typename T>
std::vector<T> testSignal()
{
    std::vector<T> x(kBlock);
    for (int n = 0; n < kBlock; ++n)
        x[n] = T(0.4 * (std::sin(0.013 * n) + 0.3 * std::sin(0.21 * n)) * (n % 1024 < 40 ? 2.0 : 1.0));
    return x;
}

// Runs step(x, channel) over a block for `channels` channels.
template <typename T, typename Step>
void runBlocks(benchmark::State& state, int channels, Step step)
{
    const std::vector<T> x = testSignal<T>();
    std::vector<T> y(kBlock);
    for (auto _ : state) {
        for (int c = 0; c < channels; ++c)
            for (int n = 0; n < kBlock; ++n)
                y[n] = step(x[n], c);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock * channels);
}

// The reverb module's pair of channels; range(0) is the sample rate.
template <typename T, int Q>
void ReverbChannelPair(benchmark::State& state)
{
    const T fs = T(state.range(0));
    auto left = std::make_unique<qvxcReverbchannel<T, Q>>();
    auto right = std::make_unique<qvxcReverbchannel<T, Q>>();
    qvxcVibratoSettings v{};
    v.rateHz = 1.2f;
    v.depth = 2.0f;
    left->prepare(fs, T(2), T(0));
    right->prepare(fs, T(2), T(1));
    left->m_vibrato.configure(fs, &v);
    right->m_vibrato.configure(fs, &v);
    runBlocks<T>(state, 2, [&](T x, int c) { return c == 0 ? left->process(x) : right->process(x); });
}

// range(0): 0 steady, 1 dynamic speed, 2 dynamic speed in tube mode.
template <typename T, int Q>
void Vibrato(benchmark::State& state)
{
    auto v = std::make_unique<qvxcVibrato<T, Q>>();
    qvxcVibratoSettings s{};
    s.rateHz = 5;
    s.depth = 5;
    s.delay = 5;
    s.tubeSwitch = state.range(0) == 2 ? 2006 : 0;
    v->configure(T(44100), &s);
    v->restart(2, T(1));
    if (state.range(0) == 0)
        runBlocks<T>(state, 2, [&](T x, int c) { return v->processSteady(x, c); });
    else
        runBlocks<T>(state, 2, [&](T x, int c) { return v->process(x, c); });
}

// range(0): 0 series form, 1 ramp form, 2 fixed phase; range(1): delay in ms.
template <typename T, int Q>
void Phaser(benchmark::State& state)
{
    auto p = std::make_unique<qvxcPhaser<T, Q>>();
    qvxcPhaserSettings s = qvxcPhaser<T, Q>::defaultSettings();
    s.feedbackAmount = 5;
    s.depthAmount = 5;
    s.lfoShape = state.range(0) == 1 ? 1 : 0;
    s.delayMs = float(state.range(1));
    s.filterSettings.bandGainDb = 4;
    p->prepare(T(44100), &s);
    p->updateChannelCount(2);
    switch (state.range(0)) {
    case 0:
        runBlocks<T>(state, 2, [&](T x, int c) { return p->processSample(x, c); });
        break;
    case 1:
        runBlocks<T>(state, 2, [&](T x, int c) { return p->processSampleRamp(x, c); });
        break;
    default:
        runBlocks<T>(state, 2, [&](T x, int c) { return p->processSampleAt(x, c, T(c == 0 ? 2.35f : 3.95f)); });
    }
}

// range(0): 0 digital with shaping, 1 tube mode, 2 plain.
template <typename T, int Q>
void Tremolo(benchmark::State& state)
{
    auto t = std::make_unique<qvxcTremolo<T, Q>>();
    qvxcTremoloParams p{};
    p.rateHz = 6;
    p.depth = 7;
    p.speedUp = 3;
    p.speedDown = 3;
    p.tubeSwitch = state.range(0) == 1 ? 2006 : 0;
    t->prepare(T(44100), &p);
    t->syncChannels(2);
    if (state.range(0) == 2)
        runBlocks<T>(state, 2, [&](T x, int c) { return t->processPlain(x, c); });
    else
        runBlocks<T>(state, 2, [&](T x, int c) { return t->processSample(x, c); });
}

} // namespace

BENCHMARK(ReverbChannelPair<float, 0>)->Arg(44100)->Arg(192000);
BENCHMARK(ReverbChannelPair<double, 1>)->Arg(44100)->Arg(192000);
BENCHMARK(Vibrato<float, 0>)->DenseRange(0, 2);
BENCHMARK(Vibrato<double, 1>)->DenseRange(0, 2);
BENCHMARK(Phaser<float, 0>)->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({0, 5});
BENCHMARK(Phaser<double, 1>)->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({0, 5});
BENCHMARK(Tremolo<float, 0>)->DenseRange(0, 2);
BENCHMARK(Tremolo<double, 1>)->DenseRange(0, 2);
