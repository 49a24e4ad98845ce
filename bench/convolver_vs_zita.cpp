// The cabinet convolver beside zita-convolver at equal latency, in one run:
// the same decaying-noise impulse and the same noise input, one channel at
// 48 kHz, both fed in host periods of P frames. Ours is a zero-latency
// convolver (each period's output already holds that period's input); zita is
// configured with partitions and a cycle of P, which is its own zero-latency
// setting. zita's smallest partition is 64: at a period of 32 it runs with
// partitions of 64 and so lags 32 frames behind ours (marked "+32" in the
// table), the closest it comes. Both are timed in process CPU time, so zita's
// worker threads count (it runs its process() synchronously: every cycle's
// work is done before the next starts). zita is float only; our 64-bit
// convolver is set beside the same float peer.
//
//   convolver_vs_zita [--seconds S] [--repeat R] [--periods P,P,..]
//                     [--impulses S,S,..] [--types float|double|both]
//                     [--only ours|zita|none]
//
// --only runs one side (the other's column reads 0), so that an instruction
// count (valgrind --tool=callgrind) sees one convolver alone; --only none
// runs neither, for the count of making the signals.
// Prints one row per period, impulse length and sample type: both CPU times
// for S seconds of audio and zita / ours (above 1: ours is ahead); the
// minimum over R repeats counts, as the machine may be shared, and the two
// runs of a repeat alternate so both see the same load.

#include <zita-convolver.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/convolver/qvxcConvolver.h"

namespace
{
constexpr int kRate = 48000;
constexpr float kNoThreshold = -3.4028235e38f;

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

int zitaPartition(int period)
{
  return std::max(period, int(Convproc::MINPART));
}

// CPU seconds of zita for the whole input, in cycles of `period`.
double runZita(const std::vector<float>& h, const std::vector<float>& x, int period)
{
  Convproc conv;
  if (conv.configure(1, 1, uint32_t(h.size()), uint32_t(period), uint32_t(zitaPartition(period)),
                     Convproc::MAXPART, 0.0f))
  {
    std::fprintf(stderr, "convolver_vs_zita: zita refuses period %d\n", period);
    std::exit(1);
  }
  conv.impdata_create(0, 0, 1, const_cast<float*>(h.data()), 0, int32_t(h.size()));
  conv.start_process(0, SCHED_OTHER);
  float sink = 0;
  const double start = processCpuSeconds();
  for (size_t done = 0; done + size_t(period) <= x.size(); done += size_t(period))
  {
    std::memcpy(conv.inpdata(0), x.data() + done, sizeof(float) * size_t(period));
    conv.process(true);
    sink += conv.outdata(0)[period - 1];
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

// CPU seconds of ours for the whole input, in periods of `period`.
template <typename T, int Q>
double runOurs(const std::vector<float>& h, const std::vector<float>& x, int period)
{
  const std::vector<T> impulse(h.begin(), h.end());
  qvxcConvolver<T, Q> conv;
  conv.prepareImpulse(impulse.data(), int(impulse.size()), 1, float(kRate), float(kRate), kNoThreshold, period);
  std::vector<T> block(static_cast<size_t>(period));
  T sink = 0;
  const double start = processCpuSeconds();
  for (size_t done = 0; done + size_t(period) <= x.size(); done += size_t(period))
  {
    std::copy_n(x.data() + done, period, block.data());
    conv.process(block.data(), period, 0);
    sink += block[size_t(period) - 1];
  }
  const double cpu = processCpuSeconds() - start;
  if (sink == T(12345))
    std::printf(" ");
  return cpu;
}

std::string g_only;

template <typename T, int Q>
void row(const char* type, int period, double impulseSeconds, double seconds, int repeat)
{
  const std::vector<float> h = noise(int(impulseSeconds * kRate), 1, 6.9);
  const std::vector<float> x = noise(int(seconds * kRate), 2, 0.0);
  double ours = 1e30, zita = 1e30;
  for (int r = 0; r < repeat; ++r)
  {
    ours = g_only.empty() || g_only == "ours" ? std::min(ours, runOurs<T, Q>(h, x, period)) : 0;
    zita = g_only.empty() || g_only == "zita" ? std::min(zita, runZita(h, x, period)) : 0;
  }
  const int lag = zitaPartition(period) - period;
  char zitaLag[16] = "";
  if (lag > 0)
    std::snprintf(zitaLag, sizeof zitaLag, "+%d", lag);
  std::printf("%6d %7.1f s %-6s %10.4f s %10.4f s %5s %7.2f\n", period, impulseSeconds, type, ours, zita, zitaLag,
              ours > 0 ? zita / ours : 0.0);
  std::fflush(stdout);
}

template <typename V>
std::vector<V> list(const std::string& text)
{
  std::vector<V> values;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ','))
    values.push_back(V(std::atof(item.c_str())));
  return values;
}
} // namespace

int main(int argc, char** argv)
{
  double seconds = 10;
  int repeat = 3;
  std::vector<int> periods = {32, 64, 128, 256, 512, 1024, 2048};
  std::vector<double> impulses = {0.2, 0.5, 1, 3, 6};
  std::string types = "both";
  for (int i = 1; i < argc; ++i)
  {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--seconds" && more)
      seconds = std::max(1.0, std::atof(argv[++i]));
    else if (a == "--repeat" && more)
      repeat = std::max(1, std::atoi(argv[++i]));
    else if (a == "--periods" && more)
      periods = list<int>(argv[++i]);
    else if (a == "--impulses" && more)
      impulses = list<double>(argv[++i]);
    else if (a == "--types" && more)
      types = argv[++i];
    else if (a == "--only" && more)
      g_only = argv[++i];
    else
    {
      std::fprintf(stderr, "usage: convolver_vs_zita [--seconds S] [--repeat R] [--periods P,..] "
                           "[--impulses S,..] [--types float|double|both] [--only ours|zita|none]\n");
      return 2;
    }
  }
  for (int p : periods)
    if (p < int(Convproc::MINQUANT) || p > int(Convproc::MAXQUANT) || (p & (p - 1)) != 0)
    {
      std::fprintf(stderr, "convolver_vs_zita: zita takes periods that are powers of two, %d to %d\n",
                   int(Convproc::MINQUANT), int(Convproc::MAXQUANT));
      return 2;
    }
  std::printf("one channel, %d Hz, %.0f s of audio, minimum CPU time of %d runs, equal latency\n", kRate, seconds,
              repeat);
  std::printf("period impulse  type         ours        zita   lag  zita/ours\n");
  for (int p : periods)
    for (double impulse : impulses)
    {
      if (types != "double")
        row<float, 0>("float", p, impulse, seconds, repeat);
      if (types != "float")
        row<double, 1>("double", p, impulse, seconds, repeat);
    }
  return 0;
}
