// FFT convolver cost: time per sample of one channel through process() in
// host blocks of 256, for every N and impulses of 0.1 s, 1 s and 3 s at
// 44.1 kHz; the real FFT alone (one forward plus one inverse transform); and
// the cabinet's zero-latency convolver (direct head, partitioned rest) by
// impulse length in taps, the figure that chooses where the split starts.

#include "dsp/convolver/qvxcConvolver.h"
#include "dsp/convolver/qvxcFFTConvolver.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr int kRate = 44100;
constexpr int kBlock = 256;

template <typename T>
std::vector<T> decayingNoise(int n, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<T> v(n);
  for (int t = 0; t < n; ++t)
    v[t] = T(dist(rng) * std::exp(-6.9 * t / n));
  return v;
}

// state.range(0): impulse length in tenths of a second.
template <typename T, int Q, int log2N>
void BM_ConvolverProcess(benchmark::State& state)
{
  const int length = static_cast<int>(state.range(0)) * kRate / 10;
  const std::vector<T> h = decayingNoise<T>(length, 1);

  qvxcFFTConvolver<T, Q, log2N, (1 << log2N)> conv;
  qvxcFFTConvolverParams params;
  std::memset(&params, 0, sizeof params);
  params.mix = 5.0f;
  conv.loadImpulse(float(kRate), &params, wxString());
  conv.partitionImpulse(h.data(), h.data(), length, float(kRate));

  std::vector<T> block = decayingNoise<T>(kBlock, 2);
  T* buffers[1] = {block.data()};
  conv.process(buffers, kBlock, 1);   // FIFOs and scratch grown once, outside the timing
  for (auto _ : state)
  {
    conv.process(buffers, kBlock, 1);
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  state.counters["partitions"] = conv.m_partitionCount;
  // Seconds per sample of one channel (shown with its SI prefix: u = microseconds).
  state.counters["per_sample"] = benchmark::Counter(double(state.iterations()) * kBlock,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename T>
void BM_FFTRealRoundTrip(benchmark::State& state)
{
  const int n = static_cast<int>(state.range(0));
  FFTReal<T> fft(n);
  std::vector<T> x = decayingNoise<T>(n, 3), f(n);
  for (auto _ : state)
  {
    fft.forward(x.data(), f.data());
    fft.inverse(f.data(), x.data());
    benchmark::DoNotOptimize(x.data());
  }
}

void impulseLengths(benchmark::internal::Benchmark* b)
{
  b->ArgName("tenths_s")->Arg(1)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond)->MinTime(0.2);
}
} // namespace

namespace
{
// state.range(0): taps of the impulse, taken at its own rate (no resampling).
template <typename T, int Q>
void BM_CabinetConvolver(benchmark::State& state)
{
  const int taps = int(state.range(0));
  const std::vector<T> impulse = decayingNoise<T>(taps, 3);
  qvxcConvolver<T, Q> conv;
  // a threshold far below the impulse's end keeps every tap
  conv.prepareImpulse(impulse.data(), taps, 1, float(kRate), float(kRate), -300.0f, kBlock);
  const std::vector<T> input = decayingNoise<T>(16 * kBlock, 5);
  std::vector<T> block(kBlock);
  size_t at = 0;
  for (auto _ : state)
  {
    std::memcpy(block.data(), input.data() + at, sizeof(T) * kBlock);
    at = (at + kBlock) % input.size();
    conv.process(block.data(), kBlock, 0);
    benchmark::DoNotOptimize(block.data());
  }
  state.counters["taps"] = double(conv.length());
  state.counters["split"] = conv.isSplit() ? 1 : 0;
  state.counters["ns/sample"] = benchmark::Counter(double(state.iterations()) * kBlock,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK_TEMPLATE(BM_CabinetConvolver, float, 0)->RangeMultiplier(2)->Range(64, 32768)->MinTime(0.1);
BENCHMARK_TEMPLATE(BM_CabinetConvolver, double, 1)->RangeMultiplier(2)->Range(64, 32768)->MinTime(0.1);

#define QVX_BENCH_CONVOLVER(T, Q, L) BENCHMARK_TEMPLATE(BM_ConvolverProcess, T, Q, L)->Apply(impulseLengths);
QVX_BENCH_CONVOLVER(float, 0, 7)
QVX_BENCH_CONVOLVER(float, 0, 8)
QVX_BENCH_CONVOLVER(float, 0, 9)
QVX_BENCH_CONVOLVER(float, 0, 10)
QVX_BENCH_CONVOLVER(float, 0, 11)
QVX_BENCH_CONVOLVER(float, 0, 12)
QVX_BENCH_CONVOLVER(float, 0, 13)
QVX_BENCH_CONVOLVER(float, 0, 14)
QVX_BENCH_CONVOLVER(double, 1, 7)
QVX_BENCH_CONVOLVER(double, 1, 8)
QVX_BENCH_CONVOLVER(double, 1, 9)
QVX_BENCH_CONVOLVER(double, 1, 10)
QVX_BENCH_CONVOLVER(double, 1, 11)
QVX_BENCH_CONVOLVER(double, 1, 12)
QVX_BENCH_CONVOLVER(double, 1, 13)
QVX_BENCH_CONVOLVER(double, 1, 14)

BENCHMARK_TEMPLATE(BM_FFTRealRoundTrip, float)->RangeMultiplier(2)->Range(128, 16384)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_FFTRealRoundTrip, double)->RangeMultiplier(2)->Range(128, 16384)->Unit(benchmark::kMicrosecond);
