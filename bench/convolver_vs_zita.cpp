// Our convolvers beside zita-convolver at equal latency, in one run: the same
// decaying-noise impulse and the same noise input, one channel at 48 kHz, all
// fed in host periods of P frames. Three of ours:
//   cabinet  the zero-latency cabinet convolver (each period's output already
//            holds that period's input);
//   reverb   the reverbs' FFT convolver through process(), as the convolution
//            reverb runs it: told the period as the reverb tells it the
//            engine's block, the wet signal 512 frames late;
//   spring   the same convolver through processSample(), as the spring
//            reverbs run it inside their per-sample path: 768 frames late.
// zita gets a cycle of P and, for each, the same lateness: its first
// partition is the longest power of two its rules allow (at least P and 64,
// at most 16 P) whose own latency stays within ours (none when the partition
// is P, 2 partition - P when it is longer, as its output shows), and a delay
// line after it makes up the rest, counted in zita's time. zita's smallest
// partition is 64: beside the cabinet at a period of 32 its latency is 96
// frames (marked "+96" in the table), the closest it comes. Both
// are timed in process CPU time, so zita's worker threads count (it runs its
// process() synchronously: every cycle's work is done before the next
// starts). zita is float only; our 64-bit convolvers are set beside the same
// float peer. Each row also checks that the two outputs agree at that
// lateness (the largest difference over the output's peak, "err": about
// 3e-7, float rounding). "late" there means zita said some of its cycles
// came out without their later partitions; on a loaded machine its worker
// threads now and then miss a few without saying so, and a row shows a large
// err that the next run does not (ours has no threads and repeats exactly).
//
//   convolver_vs_zita [--seconds S] [--repeat R] [--periods P,P,..]
//                     [--impulses S,S,..] [--types float|double|both]
//                     [--kinds cabinet,reverb,spring] [--only ours|zita|none]
//
// --only runs one side (the other's column reads 0, and err is not checked),
// so that an instruction count (valgrind --tool=callgrind) sees one
// convolver alone; --only none runs neither, for the count of making the
// signals.
// Prints one row per convolver, period, impulse length and sample type: both
// CPU times for S seconds of audio and zita / ours (above 1: ours is ahead);
// the minimum over R repeats counts, as the machine may be shared, and the
// two runs of a repeat alternate so both see the same load.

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
#include "dsp/convolver/qvxcFFTConvolver.h"

namespace
{
constexpr int kRate = 48000;
constexpr float kNoThreshold = -3.4028235e38f;
constexpr int kSettle = 16384;

// The reverbs' convolver as every module makes it (order 9).
template <typename T, int Q>
using ReverbConvolver = qvxcFFTConvolver<T, Q, 9, 512>;
// It hands its impulse back at 22050 / rate: zita's copy is scaled alike.
constexpr double kReverbGain = 22050.0 / kRate;

enum class Kind { cabinet, reverb, spring };

struct KindInfo
{
  Kind kind;
  const char* name;
  int lateness;   // frames the wet signal comes late
};

const KindInfo kKinds[] = {
  {Kind::cabinet, "cabinet", 0},
  {Kind::reverb, "reverb", 512},
  {Kind::spring, "spring", 768},
};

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

// zita's own latency for a cycle of `period` and a first partition of
// `partition` frames, as measured on its output: none when the two are
// equal, 2 partition - period otherwise.
int zitaLatency(int period, int partition)
{
  return partition == period ? 0 : 2 * partition - period;
}

// zita's first partition for a cycle of `period` and at most `lateness`
// frames of latency: the longest its rules allow, or the shortest when even
// that is later than ours (the cabinet at a period of 32).
int zitaPartition(int period, int lateness)
{
  const int shortest = std::max(period, int(Convproc::MINPART));
  int best = shortest;
  for (int p = shortest; p <= std::min(int(Convproc::MAXDIVIS) * period, int(Convproc::MAXPART)); p *= 2)
    if (zitaLatency(period, p) <= lateness)
      best = p;
  return best;
}

struct Run
{
  double cpu = 0;
  int late = 0;             // zita's cycles whose later partitions missed it
  std::vector<float> out;   // the output stream, kept when asked for
};

// zita for the whole input, in cycles of `period`, delayed to `lateness`.
Run runZita(const std::vector<float>& h, const std::vector<float>& x, int period, int lateness, bool keep)
{
  const int partition = zitaPartition(period, lateness);
  const int pad = std::max(0, lateness - zitaLatency(period, partition));
  Convproc conv;
  if (conv.configure(1, 1, uint32_t(h.size()), uint32_t(period), uint32_t(partition), Convproc::MAXPART, 0.0f))
  {
    std::fprintf(stderr, "convolver_vs_zita: zita refuses period %d, partition %d\n", period, partition);
    std::exit(1);
  }
  conv.impdata_create(0, 0, 1, const_cast<float*>(h.data()), 0, int32_t(h.size()));
  conv.start_process(0, SCHED_OTHER);
  Run run;
  if (keep)
    run.out.reserve(x.size());
  std::vector<float> delay(size_t(pad) + size_t(period));   // the pad's line, then this cycle
  std::vector<float> block(static_cast<size_t>(period));
  float sink = 0;
  const double start = processCpuSeconds();
  for (size_t done = 0; done + size_t(period) <= x.size(); done += size_t(period))
  {
    std::memcpy(conv.inpdata(0), x.data() + done, sizeof(float) * size_t(period));
    if (conv.process(true) & Convproc::FL_LATE)
      ++run.late;
    const float* y = conv.outdata(0);
    if (pad > 0)
    {
      std::memcpy(delay.data() + pad, y, sizeof(float) * size_t(period));
      std::memcpy(block.data(), delay.data(), sizeof(float) * size_t(period));
      std::memmove(delay.data(), delay.data() + period, sizeof(float) * size_t(pad));
      y = block.data();
    }
    sink += y[period - 1];
    if (keep)
      run.out.insert(run.out.end(), y, y + period);
  }
  run.cpu = processCpuSeconds() - start;
  conv.stop_process();
  while (!conv.check_stop())
    sched_yield();
  conv.cleanup();
  if (sink == 12345.0f)
    std::printf(" ");
  return run;
}

// One of ours for the whole input, in periods of `period`.
template <typename T, int Q>
Run runOurs(Kind kind, const std::vector<float>& h, const std::vector<float>& x, int period, bool keep)
{
  const std::vector<T> impulse(h.begin(), h.end());
  qvxcConvolver<T, Q> cabinet;
  ReverbConvolver<T, Q> reverb;
  if (kind == Kind::cabinet)
    cabinet.prepareImpulse(impulse.data(), int(impulse.size()), 1, float(kRate), float(kRate), kNoThreshold, period);
  else
  {
    // The convolution reverb tells its convolver the engine's block, as
    // zita is told its period; the spring reverbs' calls are single samples.
    if (kind == Kind::reverb)
      reverb.expectBlocks(period);
    reverb.partitionImpulse(impulse.data(), nullptr, int(impulse.size()), float(kRate));
    reverb.setMix(10.0f);
    reverb.m_enabled = true;
  }
  Run run;
  if (keep)
    run.out.reserve(x.size());
  std::vector<T> block(static_cast<size_t>(period));
  T* channels[1] = {block.data()};
  T sink = 0;
  const double start = processCpuSeconds();
  for (size_t done = 0; done + size_t(period) <= x.size(); done += size_t(period))
  {
    std::copy_n(x.data() + done, period, block.data());
    switch (kind)
    {
    case Kind::cabinet: cabinet.process(block.data(), period, 0); break;
    case Kind::reverb: reverb.process(channels, period, 1); break;
    case Kind::spring:
      for (int j = 0; j < period; ++j)
        block[size_t(j)] = reverb.processSample(block[size_t(j)], 0, 1);
      break;
    }
    sink += block[size_t(period) - 1];
    if (keep)
      run.out.insert(run.out.end(), block.begin(), block.end());
  }
  run.cpu = processCpuSeconds() - start;
  if (sink == T(12345))
    std::printf(" ");
  return run;
}

// The largest difference of the two streams over the reference's peak, past
// the spring's fade-in (its first thousand input samples are ramped). The
// cabinet levels its impulse, so zita's stream is first scaled by the gain
// that fits it best.
double disagreement(Kind kind, const std::vector<float>& ours, const std::vector<float>& zita, int lateness)
{
  const size_t from = size_t(kSettle + lateness) + (kind == Kind::spring ? 1100 : 0);
  const size_t to = std::min(ours.size(), zita.size());
  double cross = 0, power = 0;
  for (size_t t = from; t < to; ++t)
  {
    cross += double(ours[t]) * double(zita[t]);
    power += double(zita[t]) * double(zita[t]);
  }
  const double gain = kind == Kind::cabinet && power > 0 ? cross / power : 1.0;
  double peak = 0, worst = 0;
  for (size_t t = from; t < to; ++t)
  {
    peak = std::max(peak, std::fabs(gain * double(zita[t])));
    worst = std::max(worst, std::fabs(double(ours[t]) - gain * double(zita[t])));
  }
  return peak > 0 ? worst / peak : 0;
}

std::string g_only;

template <typename T, int Q>
void row(const KindInfo& info, const char* type, int period, double impulseSeconds, double seconds, int repeat)
{
  std::vector<float> h = noise(int(impulseSeconds * kRate), 1, 6.9);
  std::vector<float> x = noise(int(seconds * kRate), 2, 0.0);
  // zita's first cycles come out at other latencies than its steady one
  // (which is what counts), and a long impulse carries them far: the input
  // starts after them.
  std::fill_n(x.begin(), kSettle, 0.0f);
  std::vector<float> hZita = h;
  if (info.kind != Kind::cabinet)
    for (float& v : hZita)
      v = float(v * kReverbGain);
  const bool both = g_only.empty();
  Run ours, zita;
  ours.cpu = zita.cpu = 1e30;
  for (int r = 0; r < repeat; ++r)
  {
    const bool keep = both && r == 0;
    if (both || g_only == "ours")
    {
      Run run = runOurs<T, Q>(info.kind, h, x, period, keep);
      ours.cpu = std::min(ours.cpu, run.cpu);
      if (keep)
        ours.out = std::move(run.out);
    }
    else
      ours.cpu = 0;
    if (both || g_only == "zita")
    {
      Run run = runZita(hZita, x, period, info.lateness, keep);
      zita.cpu = std::min(zita.cpu, run.cpu);
      if (keep)
      {
        zita.out = std::move(run.out);
        zita.late = run.late;
      }
    }
    else
      zita.cpu = 0;
  }
  const int lag = zitaLatency(period, zitaPartition(period, info.lateness)) - info.lateness;
  char zitaLag[16] = "";
  if (lag > 0)
    std::snprintf(zitaLag, sizeof zitaLag, "+%d", lag);
  char err[16] = "-";
  if (both && zita.late > 0)
    std::snprintf(err, sizeof err, "late");
  else if (both && lag <= 0)
    std::snprintf(err, sizeof err, "%.0e", disagreement(info.kind, ours.out, zita.out, info.lateness));
  std::printf("%-7s %4d %6d %7.1f s %-6s %10.4f s %10.4f s %5s %7.2f %7s\n", info.name, info.lateness, period,
              impulseSeconds, type, ours.cpu, zita.cpu, zitaLag, ours.cpu > 0 ? zita.cpu / ours.cpu : 0.0, err);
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

std::vector<std::string> names(const std::string& text)
{
  std::vector<std::string> values;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ','))
    values.push_back(item);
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
  std::vector<std::string> kinds = {"cabinet", "reverb", "spring"};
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
    else if (a == "--kinds" && more)
      kinds = names(argv[++i]);
    else if (a == "--only" && more)
      g_only = argv[++i];
    else
    {
      std::fprintf(stderr, "usage: convolver_vs_zita [--seconds S] [--repeat R] [--periods P,..] "
                           "[--impulses S,..] [--types float|double|both] [--kinds cabinet,reverb,spring] "
                           "[--only ours|zita|none]\n");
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
  std::vector<const KindInfo*> chosen;
  for (const std::string& k : kinds)
  {
    const KindInfo* found = nullptr;
    for (const KindInfo& info : kKinds)
      if (k == info.name)
        found = &info;
    if (!found)
    {
      std::fprintf(stderr, "convolver_vs_zita: no convolver \"%s\" (cabinet, reverb, spring)\n", k.c_str());
      return 2;
    }
    chosen.push_back(found);
  }
  std::printf("one channel, %d Hz, %.0f s of audio, minimum CPU time of %d runs, equal latency\n", kRate, seconds,
              repeat);
  std::printf("ours    late period impulse  type         ours        zita   lag  zita/ours  err\n");
  for (const KindInfo* info : chosen)
    for (int p : periods)
      for (double impulse : impulses)
      {
        if (types != "double")
          row<float, 0>(*info, "float", p, impulse, seconds, repeat);
        if (types != "float")
          row<double, 1>(*info, "double", p, impulse, seconds, repeat);
      }
  return 0;
}
