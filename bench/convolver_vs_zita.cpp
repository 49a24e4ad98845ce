// Our FFT convolver beside zita-convolver on the same decaying-noise impulse
// and the same noise input, one channel at 48 kHz, in one run. zita works
// with partitions of P samples and a process cycle of P; ours with N = 2P,
// fed in blocks of P. Both are timed in process CPU time, so zita's worker
// threads count (it runs its process() synchronously: every cycle's work is
// done before the next starts). zita is float only; our double engine is
// set beside the same float peer.
//
//   convolver_vs_zita [--seconds S] [--repeat R]
//
// Prints one row per partition size, impulse length and sample type: both
// CPU times for S seconds of audio and their ratio (ours / zita); the
// minimum over R repeats counts, as the machine may be shared.

#include <zita-convolver.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <string>
#include <vector>

#include "dsp/convolver/qvxcFFTConvolver.h"

namespace
{
constexpr int kRate = 48000;

double processCpuSeconds()
{
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

std::vector<float> noise(int n, unsigned seed, double decay)
{
  std::vector<float> v(static_cast<size_t>(n));
  unsigned s = seed;
  for (int t = 0; t < n; ++t)
  {
    s = s * 1664525u + 1013904223u;
    const double u = double(s >> 8) / double(1u << 23) - 1.0;
    v[size_t(t)] = float(u * std::exp(-decay * t / n));
  }
  return v;
}

// CPU seconds of zita for the whole input, in cycles of `part`.
double runZita(const std::vector<float>& h, const std::vector<float>& x, int part)
{
  Convproc conv;
  if (conv.configure(1, 1, uint32_t(h.size()), uint32_t(part), uint32_t(part), Convproc::MAXPART, 0.0f))
  {
    std::fprintf(stderr, "convolver_vs_zita: zita refuses partition %d\n", part);
    std::exit(1);
  }
  conv.impdata_create(0, 0, 1, const_cast<float*>(h.data()), 0, int32_t(h.size()));
  conv.start_process(0, SCHED_OTHER);
  float sink = 0;
  const double start = processCpuSeconds();
  for (size_t done = 0; done + size_t(part) <= x.size(); done += size_t(part))
  {
    std::memcpy(conv.inpdata(0), x.data() + done, sizeof(float) * size_t(part));
    conv.process(true);
    sink += conv.outdata(0)[part - 1];
  }
  const double cpu = processCpuSeconds() - start;
  conv.stop_process();
  while (!conv.check_stop())
    sched_yield();
  conv.cleanup();
  if (sink == 12345.0f)
    std::printf(" ");
  return cpu;
}

// CPU seconds of ours for the whole input, in blocks of B = N / 2.
template <typename T, int Q, int log2N>
double runOurs(const std::vector<float>& h, const std::vector<float>& x)
{
  constexpr int N = 1 << log2N, B = N / 2;
  const std::vector<T> impulse(h.begin(), h.end());
  qvxcFFTConvolver<T, Q, log2N, N> conv;
  conv.partitionImpulse(impulse.data(), impulse.data(), int(impulse.size()), float(kRate));
  std::vector<T> block(static_cast<size_t>(B));
  conv.convolveBlock(block.data(), B, 0, 1);  // buffers grown once, outside the timing
  T sink = 0;
  const double start = processCpuSeconds();
  for (size_t done = 0; done + size_t(B) <= x.size(); done += size_t(B))
  {
    std::copy_n(x.data() + done, B, block.data());
    conv.convolveBlock(block.data(), B, 0, 1);
    sink += block[B - 1];
  }
  const double cpu = processCpuSeconds() - start;
  if (sink == T(12345))
    std::printf(" ");
  return cpu;
}

template <typename T, int Q, int log2N>
void row(const char* type, double impulseSeconds, double seconds, int repeat)
{
  constexpr int part = (1 << log2N) / 2;
  const std::vector<float> h = noise(int(impulseSeconds * kRate), 1, 6.9);
  const std::vector<float> x = noise(int(seconds * kRate), 2, 0.0);
  double ours = 1e30, zita = 1e30;
  for (int r = 0; r < repeat; ++r)
  {
    ours = std::min(ours, runOurs<T, Q, log2N>(h, x));
    zita = std::min(zita, runZita(h, x, part));
  }
  std::printf("%9d %7.0f s %-6s %10.4f s %10.4f s %7.2f\n", part, impulseSeconds, type, ours, zita, ours / zita);
  std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
  double seconds = 20;
  int repeat = 3;
  for (int i = 1; i < argc; ++i)
  {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc)
      seconds = std::max(1.0, std::atof(argv[++i]));
    else if (a == "--repeat" && i + 1 < argc)
      repeat = std::max(1, std::atoi(argv[++i]));
    else
    {
      std::fprintf(stderr, "usage: convolver_vs_zita [--seconds S] [--repeat R]\n");
      return 2;
    }
  }
  std::printf("one channel, %d Hz, %.0f s of audio, minimum CPU time of %d runs\n", kRate, seconds, repeat);
  std::printf("partition impulse  type         ours        zita   ratio\n");
  for (double impulse : {1.0, 3.0})
  {
    row<float, 0, 8>("float", impulse, seconds, repeat);
    row<double, 1, 8>("double", impulse, seconds, repeat);
    row<float, 0, 10>("float", impulse, seconds, repeat);
    row<double, 1, 10>("double", impulse, seconds, repeat);
  }
  return 0;
}
