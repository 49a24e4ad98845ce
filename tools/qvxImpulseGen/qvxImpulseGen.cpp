// Renders the reverb impulses the system ships, as plain 32-bit float WAVE
// files (a plain file reads the same under an ".ewav" name):
//
//   reverbs/Amps/Fernhold.ewav        spring reverb of the Fernhold models
//   reverbs/Amps/Rostan spring.ewav   spring reverb of the Rostan models
//   reverbs/Default.ewav              the convolution reverb's default room
//
// Usage: qvxImpulseGen <data folder>   (the repository's data/ to refresh the
// committed files). The output depends only on the constants below.
//
// Springs: a spring tank is modelled as a delay loop whose round trip runs
// through a long chain of first-order allpass sections. The chain is
// dispersive (low frequencies take longer than high ones), so every round trip
// smears the pulse into the falling chirp typical of springs, and the loop
// gain below 1 makes the echo train decay exponentially. A one-pole low pass
// in the loop damps the highs faster; at the output a one-pole high pass and
// two one-pole low passes keep the band a spring and its transducers carry. Two springs of different lengths are
// summed, as in a two-spring tank.
//
// Room: white noise split into a low and a high band, each under its own
// exponential decay (the highs die sooner, as in a furnished room), after a
// few sparse early reflections and a short pre-delay.
//
// Every impulse starts with a few milliseconds of silence and peaks at 0.9, so
// the loader's trimming (-32 dB onset, -96 dB tail) and levelling both apply.

#include "dsp/soundfiles/qvxmmFileHandling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

struct OnePole
{
  double p = 0.0, y = 0.0;
  explicit OnePole(double hz) : p(std::exp(-2.0 * kPi * hz / kRate)) {}
  double lowPass(double x) { return y = (1.0 - p) * x + p * y; }
};

struct Allpass
{
  double state = 0.0;
  // (a + z^-1) / (1 + a z^-1), transposed direct form II.
  double run(double x, double a)
  {
    const double y = a * x + state;
    state = x - a * y;
    return y;
  }
};

struct Spring
{
  double delayMs;    // loop delay besides the chain
  int sections;      // allpass sections in the chain
  double coefficient;// allpass coefficient; negative: lows take longer
  double t60;        // seconds to decay by 60 dB
  double dampingHz;  // loop low-pass corner
  double gain;       // share in the tank's output
};

// Deterministic white noise in [-1, 1), the same on every machine.
struct Noise
{
  uint32_t s = 0x9E3779B9u;
  double next()
  {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s / 2147483648.0 - 1.0;
  }
};

void renderSpring(const Spring& spring, std::vector<double>& out, int start)
{
  const int delay = static_cast<int>(spring.delayMs * 0.001 * kRate);
  // The chain adds its own group delay; the loop gain counts the delay line only.
  const double loopGain = std::exp(std::log(0.001) * (spring.delayMs * 0.001) / spring.t60);
  std::vector<double> line(static_cast<size_t>(delay), 0.0);
  std::vector<Allpass> chain(static_cast<size_t>(spring.sections));
  OnePole damping(spring.dampingHz);
  int head = 0;
  for (size_t n = static_cast<size_t>(start); n < out.size(); ++n)
  {
    const double excitation = n == static_cast<size_t>(start) ? 1.0 : 0.0;
    double v = excitation + loopGain * damping.lowPass(line[head]);
    for (Allpass& section : chain)
      v = section.run(v, spring.coefficient);
    line[head] = v;
    head = (head + 1) % delay;
    out[n] += spring.gain * v;
  }
}

void finish(std::vector<double>& x, double highPassHz, double lowPassHz, double fadeMs)
{
  if (lowPassHz > 0.0)
    for (int pass = 0; pass < 2; ++pass)
    {
      OnePole low(lowPassHz);
      for (double& v : x)
        v = low.lowPass(v);
    }
  if (highPassHz > 0.0)
  {
    OnePole low(highPassHz);
    for (double& v : x)
      v -= low.lowPass(v);
  }
  const size_t fade = static_cast<size_t>(fadeMs * 0.001 * kRate);
  for (size_t i = 0; i < fade && i < x.size(); ++i)
    x[x.size() - 1 - i] *= static_cast<double>(i) / fade;
  double peak = 0.0;
  for (double v : x)
    peak = std::max(peak, std::fabs(v));
  if (peak > 0.0)
    for (double& v : x)
      v *= 0.9 / peak;
}

std::vector<double> springTank(const Spring& a, const Spring& b, double seconds)
{
  std::vector<double> x(static_cast<size_t>(seconds * kRate), 0.0);
  const int start = static_cast<int>(0.004 * kRate);
  renderSpring(a, x, start);
  renderSpring(b, x, start);
  finish(x, 120.0, 5000.0, 80.0);
  return x;
}

std::vector<double> room(double seconds)
{
  std::vector<double> x(static_cast<size_t>(seconds * kRate), 0.0);
  const int start = static_cast<int>(0.005 * kRate);
  // Early reflections: time in ms and gain.
  const double early[][2] = {{0.0, 1.0},   {7.1, -0.62}, {11.9, 0.55}, {17.3, -0.47},
                             {23.8, 0.41}, {31.0, -0.36}, {43.4, 0.3}};
  for (const auto& e : early)
    x[static_cast<size_t>(start + e[0] * 0.001 * kRate)] += e[1];

  Noise noise;
  OnePole split(1800.0);
  const double tailStart = 0.012;
  for (size_t n = 0; n + start < x.size(); ++n)
  {
    const double t = static_cast<double>(n) / kRate;
    const double w = noise.next();
    const double low = split.lowPass(w);
    const double high = w - low;
    if (t < tailStart)
      continue;
    const double ramp = std::min(1.0, (t - tailStart) / 0.03);
    const double lowDecay = std::exp(-6.9078 * t / 1.3);
    const double highDecay = std::exp(-6.9078 * t / 0.55);
    x[n + start] += 0.45 * ramp * (1.6 * low * lowDecay + high * highDecay);
  }
  finish(x, 40.0, 0.0, 60.0);
  return x;
}

bool write(const std::filesystem::path& path, const std::vector<double>& x)
{
  std::filesystem::create_directories(path.parent_path());
  std::vector<float> samples(x.begin(), x.end());
  qvxmmFileHandling file(wxString::FromUTF8(path.string()), qvxmmFileHandling::MODE_RIFF, true);
  const bool ok = file.isOpen() && file.writeWave(samples.data(), static_cast<int>(samples.size()), 1, kRate);
  std::printf("%s %s (%zu samples)\n", ok ? "wrote" : "FAILED", path.string().c_str(), samples.size());
  return ok;
}
} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path data(argv[1]);
  const Spring fernholdLong{37.0, 120, -0.55, 2.6, 4200.0, 1.0};
  const Spring fernholdShort{29.0, 90, -0.5, 2.2, 4800.0, 0.8};
  const Spring rostanLong{43.0, 140, -0.62, 3.0, 3600.0, 1.0};
  const Spring rostanShort{31.0, 110, -0.58, 2.5, 4000.0, 0.9};

  bool ok = write(data / "reverbs" / "Amps" / "Fernhold.ewav", springTank(fernholdLong, fernholdShort, 1.6));
  ok = write(data / "reverbs" / "Amps" / "Rostan spring.ewav", springTank(rostanLong, rostanShort, 1.8)) && ok;
  ok = write(data / "reverbs" / "Default.ewav", room(1.6)) && ok;
  return ok ? 0 : 1;
}
