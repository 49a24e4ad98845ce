// The FFT convolver against direct time-domain convolution, its latencies,
// channel-count rules, mix, reset, the half-rate path and the promise that
// processing allocates nothing once it runs.

#include "dsp/convolver/qvxcFFTConvolver.h"
#include "dsp/convolver/qvxFFTConvolverPlans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/qvxAllocationCounter.h"

namespace
{
using Signal = std::vector<double>;

// Values on a grid of 2^-21 (impulses 2^-23) are exact in float as well, so
// one reference in double serves both sample types.
Signal noise(int n, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(-(1 << 20), 1 << 20);
  Signal v(n);
  for (double& x : v)
    x = std::ldexp(double(dist(rng)), -21);
  return v;
}

Signal decayingImpulse(int n, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(-(1 << 22), 1 << 22);
  Signal h(n);
  for (int t = 0; t < n; ++t)
    h[t] = std::ldexp(std::round(double(dist(rng)) * std::exp(-3.0 * t / n)), -23);
  return h;
}

// A long impulse as sparse taps (every stride-th of a decaying one, and its
// last sample), two channels of noise and their direct sums: the sum stays
// short however long the impulse.
struct SparseCase
{
  Signal h;
  Signal x[2];
  Signal wet[2];
};

SparseCase sparseCase(int L, int length, int stride, unsigned seed)
{
  SparseCase k;
  const Signal dense = decayingImpulse(L, seed);
  k.h.assign(L, 0.0);
  for (int t = 0; t < L; t += stride)
    k.h[t] = dense[t];
  k.h[L - 1] = dense[L - 1] != 0 ? dense[L - 1] : std::ldexp(1.0, -8);
  for (int c = 0; c < 2; ++c)
  {
    k.x[c] = noise(length, seed + 2 + unsigned(c));
    k.wet[c].assign(length, 0.0);
  }
  for (int j = 0; j < L; ++j)
    if (k.h[j] != 0)
      for (int c = 0; c < 2; ++c)
        for (int t = j; t < length; ++t)
          k.wet[c][t] += k.h[j] * k.x[c][t - j];
  return k;
}

// y[t] = sum_j h[j] x[t - j] for t < length.
Signal convolve(const Signal& x, const Signal& h, int length)
{
  Signal y(length, 0.0);
  const int lx = static_cast<int>(x.size()), lh = static_cast<int>(h.size());
  for (int t = 0; t < length; ++t)
  {
    double sum = 0;
    const int first = std::max(0, t - lx + 1);
    const int last = std::min(t, lh - 1);
    for (int j = first; j <= last; ++j)
      sum += h[j] * x[t - j];
    y[t] = sum;
  }
  return y;
}

Signal delayed(const Signal& y, int delay, int length)
{
  Signal out(length, 0.0);
  for (int t = delay; t < length; ++t)
    if (t - delay < static_cast<int>(y.size()))
      out[t] = y[t - delay];
  return out;
}

// Error relative to the reference signal, in dB.
template <typename V>
double errorDb(const V& got, const Signal& want)
{
  double err = 0, ref = 0;
  for (std::size_t t = 0; t < want.size(); ++t)
  {
    const double d = double(got[t]) - want[t];
    err += d * d;
    ref += want[t] * want[t];
  }
  if (err == 0)
    return -400;
  return 10.0 * std::log10(err / ref);
}

template <typename T> struct QOf;
template <> struct QOf<float> { static constexpr int value = 0; };
template <> struct QOf<double> { static constexpr int value = 1; };

template <typename T>
double limitDb()
{
  return std::is_same_v<T, float> ? -90.0 : -120.0;
}

// Runs f on a new convolver of the given order.
template <typename T, typename F>
void withConvolver(int order, F&& f)
{
  constexpr int Q = QOf<T>::value;
  switch (order)
  {
  case 7: { auto c = std::make_unique<qvxcFFTConvolver<T, Q, 7, 128>>(); f(*c); break; }
  case 8: { auto c = std::make_unique<qvxcFFTConvolver<T, Q, 8, 256>>(); f(*c); break; }
  case 9: { auto c = std::make_unique<qvxcFFTConvolver<T, Q, 9, 512>>(); f(*c); break; }
  case 12: { auto c = std::make_unique<qvxcFFTConvolver<T, Q, 12, 4096>>(); f(*c); break; }
  case 14: { auto c = std::make_unique<qvxcFFTConvolver<T, Q, 14, 16384>>(); f(*c); break; }
  default: FAIL() << "order " << order << " not wired into the test";
  }
}

qvxcFFTConvolverParams paramsWith(float mix, bool halfRate)
{
  qvxcFFTConvolverParams p;
  std::memset(&p, 0, sizeof p);
  p.mix = mix;
  p.halfRate = halfRate ? QVX_SWITCH_ON : 0;
  return p;
}

// Full wet, impulse at unit gain (prepared for 22050 Hz), half rate as asked.
template <typename C, typename T>
void prepare(C& conv, const std::vector<T>& left, const std::vector<T>& right, bool halfRate)
{
  const qvxcFFTConvolverParams p = paramsWith(10.0f, halfRate);
  conv.loadImpulse(halfRate ? 44100.0f : 22050.0f, &p, wxString());
  conv.partitionImpulse(left.data(), right.data(), static_cast<int>(left.size()), 22050.0f);
}

template <typename T>
std::vector<T> as(const Signal& v)
{
  return std::vector<T>(v.begin(), v.end());
}

// Runs both channels through process() in blocks whose sizes cycle through `pattern`.
template <typename C, typename T>
void runBlocks(C& conv, std::vector<T> io[2], int channels, const std::vector<int>& pattern)
{
  const int total = static_cast<int>(io[0].size());
  for (int at = 0, k = 0; at < total; ++k)
  {
    const int count = std::min(pattern[k % pattern.size()], total - at);
    T* buffers[2] = {io[0].data() + at, io[1].data() + at};
    conv.process(buffers, count, channels);
    at += count;
  }
}

// The fade-in that processSample puts on its input, in T as the convolver has it.
template <typename T>
Signal inputRamp(int length)
{
  Signal g(length);
  T gain = 0;
  for (int t = 0; t < length; ++t)
  {
    gain = gain < T(1) ? T(gain + 0.001) : T(1);
    g[t] = double(gain);
  }
  return g;
}

// The gain processSample applies to input sample t. loadImpulse leaves the
// convolver set for two channels; a mono caller's first group (B samples)
// changes that to one, which restarts the fade-in.
template <typename T>
Signal perSampleGain(int length, int B, int channels)
{
  const Signal ramp = inputRamp<T>(length);
  if (channels == 2)
    return ramp;
  Signal g(length);
  for (int t = 0; t < length; ++t)
    g[t] = t < B ? ramp[t] : ramp[t - B];
  return g;
}

// (order, stereo impulse, impulse longer than N)
class ConvolverAccuracy : public ::testing::TestWithParam<std::tuple<int, bool, bool>>
{
protected:
  template <typename T>
  void checkType()
  {
    const auto [order, stereo, longImpulse] = GetParam();
    const int n = 1 << order;
    const int channels = stereo ? 2 : 1;
    const int L = longImpulse ? (n >= 4096 ? n + n / 4 : 2 * n + n / 3) : 3 * n / 4;
    const int length = 3 * n / 2 + L + n / 2 + 321;
    SCOPED_TRACE("N = " + std::to_string(n) + (stereo ? " stereo" : " mono") + " L = " + std::to_string(L));

    if (m_x[0].empty())
    {
      m_x[0] = noise(length, 11);
      m_x[1] = noise(length, 12);
      m_h[0] = decayingImpulse(L, 21);
      m_h[1] = stereo ? decayingImpulse(L, 22) : m_h[0];
      for (int c = 0; c < channels; ++c)
        m_wet[c] = convolve(m_x[c], m_h[c], length);
    }
    const std::vector<T> hl = as<T>(m_h[0]), hr = as<T>(m_h[1]);

    // Block sizes that divide N, and sizes that do not (including 0 and 1);
    // host periods up to 2048 that change between calls, several blocks each.
    const std::vector<std::vector<int>> patterns = {
      {n / 4}, {1, n / 2 - 1, n / 2, n / 2 + 1, 1000, 0, 37, 3}, {2048, 1, 2047, 64, 511, 1024}};
    for (const auto& pattern : patterns)
    {
      withConvolver<T>(order, [&](auto& conv) {
        std::vector<T> io[2] = {as<T>(m_x[0]), as<T>(m_x[1])};
        prepare(conv, hl, hr, false);
        runBlocks(conv, io, channels, pattern);
        for (int c = 0; c < channels; ++c)
        {
          const double db = errorDb(io[c], delayed(m_wet[c], n, length));
          EXPECT_LT(db, limitDb<T>()) << "process, channel " << c << ", pattern of " << pattern.size();
        }
      });
    }

    // processSample: 3N/2 late, input faded in; stereo callers alternate channels.
    const Signal ramp = perSampleGain<T>(length, n / 2, channels);
    withConvolver<T>(order, [&](auto& conv) {
      std::vector<T> x[2] = {as<T>(m_x[0]), as<T>(m_x[1])};
      std::vector<T> y[2] = {std::vector<T>(length), std::vector<T>(length)};
      prepare(conv, hl, hr, false);
      conv.m_enabled = true;
      for (int t = 0; t < length; ++t)
        for (int c = 0; c < channels; ++c)
          y[c][t] = conv.processSample(x[c][t], c, channels);
      for (int c = 0; c < channels; ++c)
      {
        // conv(x g) = conv(x) - conv(x (1 - g)), the second term short.
        const int faded = std::min(n / 2 + 1100, length);
        Signal missing(m_x[c].begin(), m_x[c].begin() + faded);
        for (int t = 0; t < faded; ++t)
          missing[t] *= 1.0 - ramp[t];
        const Signal lost = convolve(missing, m_h[c], length);
        Signal want = m_wet[c];
        for (int t = 0; t < length; ++t)
          want[t] -= lost[t];
        const double db = errorDb(y[c], delayed(want, 3 * n / 2, length));
        EXPECT_LT(db, limitDb<T>()) << "processSample, channel " << c;
      }
    });
  }

  Signal m_x[2], m_h[2], m_wet[2];
};

TEST_P(ConvolverAccuracy, MatchesDirectConvolution)
{
  checkType<double>();
  checkType<float>();
}

INSTANTIATE_TEST_SUITE_P(Sizes, ConvolverAccuracy,
                         ::testing::Combine(::testing::Values(7, 9, 12, 14), ::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                           return "N" + std::to_string(1 << std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "_stereo" : "_mono") +
                                  (std::get<2>(info.param) ? "_long" : "_short");
                         });

// Half rate: the convolution runs between the stage's decimator and
// interpolator, N half-rate samples late. The reference runs the same stage
// over the whole stream in one call and convolves directly in between.
class HalfRateAccuracy : public ::testing::TestWithParam<std::tuple<int, bool>>
{
protected:
  template <typename T>
  void checkType()
  {
    const auto [order, stereo] = GetParam();
    const int n = 1 << order;
    const int channels = stereo ? 2 : 1;
    const int L = 2 * n + 77;
    const int length = 2 * (n + L) + 999;   // odd: the stage holds a sample back at the end
    const Signal x[2] = {noise(length, 31), noise(length, 32)};
    const Signal h[2] = {decayingImpulse(L, 41), stereo ? decayingImpulse(L, 42) : decayingImpulse(L, 41)};

    qvxQuickDoubleHalf<T, QOf<T>::value> stage;
    std::vector<T> want[2];
    for (int c = 0; c < channels; ++c)
    {
      want[c] = as<T>(x[c]);
      const int i = stage.downsample(want[c].data(), length, c);
      const Signal d(want[c].begin(), want[c].begin() + i);
      const Signal wet = delayed(convolve(d, h[c], i), n, i);
      for (int k = 0; k < i; ++k)
        want[c][k] = T(wet[k]);
      stage.upsample(want[c].data(), i, length, c);
    }

    // Head blocks of N, and of up to 4096 for calls expected that long (the
    // half rate halves them): calls of 4096 line up, odd ones do not.
    for (const int expected : {0, 8192})
      withConvolver<T>(order, [&](auto& conv) {
        std::vector<T> io[2] = {as<T>(x[0]), as<T>(x[1])};
        conv.expectBlocks(expected);
        prepare(conv, as<T>(h[0]), as<T>(h[1]), true);
        EXPECT_EQ(conv.m_headBlock, expected ? std::max(n, 4096) : n);
        runBlocks(conv, io, channels, {1, 255, 256, 257, 1000, 33, n / 2 + 1, 8192, 8191});
        for (int c = 0; c < channels; ++c)
          EXPECT_LT(errorDb(io[c], Signal(want[c].begin(), want[c].end())), limitDb<T>())
            << "channel " << c << ", blocks of " << expected << " expected";
      });
  }
};

TEST_P(HalfRateAccuracy, MatchesDirectConvolutionAtHalfRate)
{
  checkType<double>();
  checkType<float>();
}

INSTANTIATE_TEST_SUITE_P(Sizes, HalfRateAccuracy, ::testing::Combine(::testing::Values(7, 9, 12), ::testing::Bool()),
                         [](const auto& info) {
                           return "N" + std::to_string(1 << std::get<0>(info.param)) +
                                  (std::get<1>(info.param) ? "_stereo" : "_mono");
                         });

template <typename T>
class ConvolverBehaviour : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ConvolverBehaviour, SampleTypes);
} // namespace

TYPED_TEST(ConvolverBehaviour, FactoryPicksTheSize)
{
  using T = TypeParam;
  const struct
  {
    int asked, order;
  } cases[] = {{7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11}, {12, 12}, {13, 13}, {14, 14},
               {0, 7}, {-1, 7}, {15, 7}, {1000, 7}};
  for (const auto& c : cases)
  {
    std::unique_ptr<Xi_fftconv<T, QOf<T>::value>> conv(createFFTConvolver<T, QOf<T>::value>(c.asked));
    EXPECT_EQ(conv->m_order, c.order) << c.asked;
    EXPECT_FALSE(conv->m_enabled);
    EXPECT_EQ(conv->processSample(T(1), 0, 1), T(0));
  }
}

TYPED_TEST(ConvolverBehaviour, MixSetsWetAndDryUnclamped)
{
  using T = TypeParam;
  withConvolver<T>(7, [](auto& conv) {
    const struct
    {
      float amount, wet, dry;
    } cases[] = {{0, 0, 1}, {10, 1, 0}, {5, 0.5f, 0.5f}, {-1, -0.1f, 1.1f}, {12, 1.2f, -0.2f}};
    conv.setMix(10);
    EXPECT_EQ(conv.m_wetGain, 1.0f);
    EXPECT_EQ(conv.m_dryGain, 0.0f);   // exactly: full wet leaks no dry signal
    for (const auto& c : cases)
    {
      conv.setMix(c.amount);
      EXPECT_NEAR(conv.m_wetGain, c.wet, 1e-7) << c.amount;
      EXPECT_NEAR(conv.m_dryGain, c.dry, 1e-7) << c.amount;
    }
  });
}

TYPED_TEST(ConvolverBehaviour, WithoutImpulseDryPassesAndWetIsSilent)
{
  using T = TypeParam;
  withConvolver<T>(9, [](auto& conv) {
    const Signal x = noise(3000, 5);
    std::vector<T> io[2] = {as<T>(x), as<T>(x)};
    conv.setMix(0);
    runBlocks(conv, io, 2, {100, 713});
    EXPECT_EQ(io[0], as<T>(x));

    conv.setMix(10);
    io[0] = as<T>(x);
    io[1] = as<T>(x);
    runBlocks(conv, io, 2, {64});
    for (T v : io[1])
      ASSERT_LT(std::abs(double(v)), 1e-7);

    conv.m_enabled = true;
    for (int t = 0; t < 2000; ++t)
      ASSERT_EQ(conv.processSample(T(x[t]), t & 1, 2), T(0));
    conv.reset();
  });
  // Deleted through the interface having never loaded anything.
  delete createFFTConvolver<T, QOf<T>::value>(12);
}

TYPED_TEST(ConvolverBehaviour, UnitImpulseThroughEitherPath)
{
  using T = TypeParam;
  withConvolver<T>(9, [](auto& conv) {
    const std::vector<T> unit{T(1)};
    prepare(conv, unit, unit, false);
    const Signal x = noise(4000, 3);

    std::vector<T> io[2] = {as<T>(x), as<T>(x)};
    runBlocks(conv, io, 1, {1000});
    for (int t = 0; t < 4000; ++t)
      ASSERT_NEAR(double(io[0][t]), t >= 512 ? x[t - 512] : 0.0, 1e-6) << t;
  });
  withConvolver<T>(9, [](auto& conv) {
    const std::vector<T> unit{T(1)};
    prepare(conv, unit, unit, false);
    conv.m_enabled = true;
    const Signal ramp = perSampleGain<T>(4000, 256, 1);
    for (int t = 0; t < 4000; ++t)
    {
      const T y = conv.processSample(T(1), 0, 1);
      ASSERT_NEAR(double(y), t >= 768 ? ramp[t - 768] : 0.0, 1e-6) << t;
    }
  });
}

TYPED_TEST(ConvolverBehaviour, DisabledPerSamplePathHoldsItsPlace)
{
  using T = TypeParam;
  withConvolver<T>(7, [](auto& conv) {
    const std::vector<T> unit{T(1)};
    prepare(conv, unit, unit, false);
    conv.m_enabled = true;
    for (int t = 0; t < 10; ++t)
      conv.processSample(T(1), 0, 2);
    conv.processSample(T(1), 0, 2);
    conv.processSample(T(1), 0, 2);
    conv.processSample(T(1), 1, 2);
    const auto position = [&](int c) { return conv.m_groupAt[c] - conv.m_group[c].data(); };
    EXPECT_EQ(position(0), 12);
    EXPECT_EQ(position(1), 1);
    conv.m_enabled = false;
    EXPECT_EQ(conv.processSample(T(1), 0, 2), T(0));
    EXPECT_EQ(position(0), 12);
    conv.m_enabled = true;
    conv.processSample(T(1), 0, 2);
    EXPECT_EQ(position(0), 13);
  });
}

TYPED_TEST(ConvolverBehaviour, ResetSilencesTheTailAndKeepsTheTiming)
{
  using T = TypeParam;
  withConvolver<T>(7, [](auto& conv) {
    const std::vector<T> h = as<T>(decayingImpulse(1000, 9));
    prepare(conv, h, h, false);
    std::vector<T> io[2] = {as<T>(noise(700, 4)), std::vector<T>(700)};
    runBlocks(conv, io, 1, {50});

    conv.reset();
    conv.reset();
    std::vector<T> silence[2] = {std::vector<T>(2000), std::vector<T>(2000)};
    silence[0][300] = T(1);   // a click well after the reset
    runBlocks(conv, silence, 1, {77});
    for (int t = 0; t < 2000; ++t)
      ASSERT_NEAR(double(silence[0][t]), t >= 428 && t < 1428 ? double(h[t - 428]) : 0.0, 1e-6) << t;
    EXPECT_FALSE(conv.m_enabled);
  });
}

// The per-sample path of a mono owner, reset mid-group, answers as one just
// loaded: the fresh one restarts its input ramp when its first group meets
// the mono count, so the reset one must start a group and switch there too.
// Its head blocks hold three groups: a reset after any of them, or inside
// one, leaves the block under way part-filled with silence and the
// lateness as it was, so only rounding tells the two apart.
TYPED_TEST(ConvolverBehaviour, ResetPerSampleAnswersAsFreshlyLoaded)
{
  using T = TypeParam;
  const std::vector<T> h = as<T>(decayingImpulse(1000, 9));
  const Signal x = noise(3000, 6);
  for (int order : {7, 9})
  {
    const int B = (1 << order) / 2;
    std::vector<T> fresh(x.size());
    withConvolver<T>(order, [&](auto& conv) {
      prepare(conv, h, h, false);
      ASSERT_EQ(conv.m_headBlock, 3 * B);
      conv.m_enabled = true;
      for (size_t t = 0; t < x.size(); ++t)
        fresh[t] = conv.processSample(T(x[t]), 0, 1);
    });
    Signal want(fresh.begin(), fresh.end());
    for (int resetAt : {1000, 6 * B, 7 * B, 8 * B, 8 * B + 7, 6 * B + 1})
      withConvolver<T>(order, [&](auto& conv) {
        prepare(conv, h, h, false);
        conv.m_enabled = true;
        for (int t = 0; t < resetAt; ++t)
          conv.processSample(T(0.5) * T(x[size_t(t)]), 0, 1);
        conv.reset();
        std::vector<T> got(x.size());
        for (size_t t = 0; t < x.size(); ++t)
          got[t] = conv.processSample(T(x[t]), 0, 1);
        EXPECT_LT(errorDb(got, want), limitDb<T>()) << "N " << 2 * B << ", reset after " << resetAt;
      });
  }
}

// The half-rate path's decimator and interpolator hold sound of their own:
// after a reset, silence in gives silence out.
TYPED_TEST(ConvolverBehaviour, ResetSilencesTheHalfRatePathToo)
{
  using T = TypeParam;
  withConvolver<T>(7, [](auto& conv) {
    const std::vector<T> h = as<T>(decayingImpulse(1000, 9));
    prepare(conv, h, h, true);
    std::vector<T> io[2] = {as<T>(noise(700, 4)), as<T>(noise(700, 5))};
    runBlocks(conv, io, 2, {50});

    conv.reset();
    std::vector<T> silence[2] = {std::vector<T>(2000), std::vector<T>(2000)};
    runBlocks(conv, silence, 2, {77});
    for (int c = 0; c < 2; ++c)
      for (int t = 0; t < 2000; ++t)
        ASSERT_EQ(silence[c][t], T(0)) << c << " " << t;
  });
}

// An impulse longer than the head: the tail's long partitions take over
// past 2 B2 samples (4096 for these N) and must land on the same samples as
// uniform partitions would, for any block sizes, and forget everything on
// reset.
TYPED_TEST(ConvolverBehaviour, LongImpulseTailMatchesDirectConvolution)
{
  using T = TypeParam;
  // One tail with three and a half partitions.
  for (const int L : {4096 + 7 * 1024 + 321})
  {
    const int length = L + 2600;
    const Signal h[2] = {decayingImpulse(L, 31), decayingImpulse(L, 32)};
    const Signal x[2] = {noise(length, 33), noise(length, 34)};
    const Signal x2[2] = {noise(length, 35), noise(length, 36)};
    Signal wet[2], wet2[2];
    for (int c = 0; c < 2; ++c)
    {
      wet[c] = convolve(x[c], h[c], length);
      wet2[c] = convolve(x2[c], h[c], length);
    }
    for (int order : {7, 8, 9})
    {
      const int n = 1 << order;
      withConvolver<T>(order, [&](auto& conv) {
        ASSERT_EQ(conv.HEAD_PARTITIONS * conv.B, 4096);
        prepare(conv, as<T>(h[0]), as<T>(h[1]), false);
        // Past N = 128 the head's blocks are long enough to cover the
        // stretch more cheaply than the tail's transforms.
        EXPECT_EQ(conv.m_tailCount, order == 7 ? 1 : 0);
        std::vector<T> io[2] = {as<T>(x[0]), as<T>(x[1])};
        runBlocks(conv, io, 2, {1, n / 2 - 1, 1000, 37, n / 2, 2048});
        for (int c = 0; c < 2; ++c)
          EXPECT_LT(errorDb(io[c], delayed(wet[c], n, length)), limitDb<T>())
            << "L " << L << " N " << n << " channel " << c;

        conv.reset();
        std::vector<T> again[2] = {as<T>(x2[0]), as<T>(x2[1])};
        runBlocks(conv, again, 2, {333, 1});
        for (int c = 0; c < 2; ++c)
          EXPECT_LT(errorDb(again[c], delayed(wet2[c], n, length)), limitDb<T>()) << "after reset, L " << L << " N " << n;
      });
    }
  }
}

// An impulse of seconds: past 16384 samples a second tail of partitions four
// times as long takes over (its products pay for its transforms from about
// 100000 samples on). Sparse taps keep the direct sum short; they sit in
// every partition of both tails, the last one partial.
TYPED_TEST(ConvolverBehaviour, SecondTailMatchesDirectConvolution)
{
  using T = TypeParam;
  const int L = 120000 + 2548, length = L + 2600;
  const SparseCase k = sparseCase(L, length, 389, 41);
  const Signal& h = k.h;
  const Signal(&x)[2] = k.x;
  const Signal(&wet)[2] = k.wet;
  // Blocks of one announced keep head blocks of N, the tails' partitions
  // powers of two. Nothing announced gives head blocks of 3N/2, which cut
  // them to whole blocks: 1920 and 8064 at N = 128; at N = 512 the first
  // tail's 1536 would fill its transform of 4096 too thinly, and the head
  // covers its stretch.
  for (int order : {7, 9})
    for (int announced : {1, 0})
    {
      const int n = 1 << order;
      withConvolver<T>(order, [&](auto& conv) {
        conv.expectBlocks(announced);
        prepare(conv, as<T>(h), as<T>(h), false);
        EXPECT_EQ(conv.m_headBlock, announced ? n : 3 * n / 2);
        EXPECT_EQ(conv.m_tailCount, announced || order == 7 ? 2 : 1);
        std::vector<T> io[2] = {as<T>(x[0]), as<T>(x[1])};
        runBlocks(conv, io, 2, {1, n / 2 - 1, 1000, 37, n / 2, 2048});
        for (int c = 0; c < 2; ++c)
          EXPECT_LT(errorDb(io[c], delayed(wet[c], n, length)), limitDb<T>())
            << "N " << n << " head " << conv.m_headBlock << " channel " << c;
      });
    }

  // The same arrangement per sample, as the spring reverbs run it: 3N/2 late,
  // input faded in (what the fade takes away summed over the taps).
  for (int order : {7, 9})
  {
    const int n = 1 << order;
    withConvolver<T>(order, [&](auto& conv) {
      prepare(conv, as<T>(h), as<T>(h), false);
      ASSERT_EQ(conv.m_headBlock, 3 * n / 2);
      conv.m_enabled = true;
      std::vector<T> y[2] = {std::vector<T>(length), std::vector<T>(length)};
      for (int t = 0; t < length; ++t)
        for (int c = 0; c < 2; ++c)
          y[c][t] = conv.processSample(T(x[c][t]), c, 2);
      const Signal ramp = perSampleGain<T>(length, n / 2, 2);
      const int faded = 1100;
      for (int c = 0; c < 2; ++c)
      {
        Signal want = wet[c];
        for (int j = 0; j < L; ++j)
          if (h[j] != 0)
            for (int t = 0; t < faded && t + j < length; ++t)
              want[t + j] -= h[j] * x[c][t] * (1.0 - ramp[t]);
        EXPECT_LT(errorDb(y[c], delayed(want, 3 * n / 2, length)), limitDb<T>()) << "per sample, N " << n << " channel " << c;
      }
    });
  }
}

// A second and a half of impulse at N = 512 with nothing announced: head
// blocks of 768, whose spectra and history over it would outgrow the cache
// budget in either type, so one tail of 1536-sample partitions transformed
// at exactly 3072 takes over from sample 3072, the head keeping four
// partitions. Both paths land on the direct sum: process() N late in blocks of any size, processSample 3N/2 late
// with its fade-in. Sparse taps keep the sum short; the last one sits in the
// tail's last, partial partition.
TYPED_TEST(ConvolverBehaviour, TripledTailMatchesDirectConvolution)
{
  using T = TypeParam;
  const int L = 72000, length = L + 3000, n = 512;
  const SparseCase k = sparseCase(L, length, 241, 51);
  const Signal& h = k.h;
  const Signal(&x)[2] = k.x;
  const Signal(&wet)[2] = k.wet;
  for (const bool perSample : {false, true})
    withConvolver<T>(9, [&](auto& conv) {
      prepare(conv, as<T>(h), as<T>(h), false);
      ASSERT_EQ(conv.m_headBlock, 3 * n / 2);
      ASSERT_EQ(conv.m_tailCount, 1);
      EXPECT_EQ(conv.m_headPartitions, 4);
      EXPECT_EQ(conv.m_tails[0].partitions(), (L - 3072 + 1535) / 1536);
      std::vector<T> y[2] = {as<T>(x[0]), as<T>(x[1])};
      Signal want[2] = {wet[0], wet[1]};
      if (perSample)
      {
        conv.m_enabled = true;
        for (int t = 0; t < length; ++t)
          for (int c = 0; c < 2; ++c)
            y[c][t] = conv.processSample(T(x[c][t]), c, 2);
        const Signal ramp = perSampleGain<T>(length, n / 2, 2);
        for (int c = 0; c < 2; ++c)
          for (int j = 0; j < L; ++j)
            if (h[j] != 0)
              for (int t = 0; t < 1100 && t + j < length; ++t)
                want[c][t + j] -= h[j] * x[c][t] * (1.0 - ramp[t]);
      }
      else
        runBlocks(conv, y, 2, {1, 255, 1000, 37, 768, 2048});
      const int late = perSample ? 3 * n / 2 : n;
      for (int c = 0; c < 2; ++c)
        EXPECT_LT(errorDb(y[c], delayed(want[c], late, length)), limitDb<T>())
          << (perSample ? "per sample" : "blocks") << ", channel " << c;
    });
}

TYPED_TEST(ConvolverBehaviour, ChannelCountChanges)
{
  using T = TypeParam;
  withConvolver<T>(7, [](auto& conv) {
    const std::vector<T> h = as<T>(decayingImpulse(300, 1));
    prepare(conv, h, h, false);
    EXPECT_EQ(conv.m_channelCount, 2);
    // The stream leads by a head block and the lateness of N.
    const int prefill = conv.m_headBlock + 128;
    EXPECT_EQ(conv.m_outFifo[0].fill(), prefill);
    std::vector<T> io[2] = {as<T>(noise(500, 1)), as<T>(noise(500, 2))};
    runBlocks(conv, io, 2, {100});
    const int fill0 = conv.m_outFifo[0].fill(), fill1 = conv.m_outFifo[1].fill();

    // Two channels to one: history and ramps cleared, FIFOs kept.
    conv.m_inputRamp[0] = T(0.5);
    T* mono[1] = {io[0].data()};
    conv.process(mono, 0, 1);
    EXPECT_EQ(conv.m_channelCount, 1);
    EXPECT_EQ(conv.m_inputRamp[0], T(0));
    EXPECT_EQ(conv.m_outFifo[0].fill(), fill0);
    EXPECT_EQ(conv.m_outFifo[1].fill(), fill1);
    for (int k = 0; k < conv.m_headHistory[0].capacity(); ++k)
      ASSERT_EQ(conv.m_headHistory[0].data()[k], T(0));

    // Back to two: every FIFO starts again from its prefill.
    T* both[2] = {io[0].data(), io[1].data()};
    conv.process(both, 0, 2);
    EXPECT_EQ(conv.m_outFifo[0].fill(), prefill);
    EXPECT_EQ(conv.m_outFifo[1].fill(), prefill);
    EXPECT_EQ(conv.m_inFifo[1].fill(), 0);

    // A count of 0 with the same channel count changes nothing.
    conv.process(both, 33, 2);
    const int f0 = conv.m_outFifo[0].fill(), in0 = conv.m_inFifo[0].fill();
    conv.process(both, 0, 2);
    EXPECT_EQ(conv.m_outFifo[0].fill(), f0);
    EXPECT_EQ(conv.m_inFifo[0].fill(), in0);

    // A reload after mono processing resets the FIFOs; after stereo it does not.
    conv.process(mono, 10, 1);
    const qvxcFFTConvolverParams p = paramsWith(10.0f, false);
    conv.loadImpulse(22050.0f, &p, wxString());
    EXPECT_EQ(conv.m_channelCount, 2);
    EXPECT_EQ(conv.m_outFifo[0].fill(), prefill);
    conv.process(both, 10, 2);
    const int f2 = conv.m_outFifo[0].fill();
    conv.loadImpulse(22050.0f, &p, wxString());
    EXPECT_EQ(conv.m_outFifo[0].fill(), f2);
  });
}

TYPED_TEST(ConvolverBehaviour, LoadTakesTheSettingsRecord)
{
  using T = TypeParam;
  withConvolver<T>(7, [](auto& conv) {
    const struct
    {
      float mix, wet, dry;
    } cases[] = {{0, 0, 1},
                 {std::numeric_limits<float>::infinity(), 0.05f, 0.95f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.05f, 0.95f},
                 {1e-40f, 0, 1},
                 {-5, -0.5f, 1.5f}};
    for (const auto& c : cases)
    {
      qvxcFFTConvolverParams p = paramsWith(c.mix, true);
      std::strcpy(p.impulseFile, "Amps/none.wav");
      p.reserved[67] = 0x5a;
      conv.loadImpulse(44100.0f, &p, wxString("/nowhere/"));
      EXPECT_NEAR(conv.m_wetGain, c.wet, 1e-7) << c.mix;
      EXPECT_NEAR(conv.m_dryGain, c.dry, 1e-7) << c.mix;
      EXPECT_EQ(int32_t(conv.m_params.halfRate), QVX_SWITCH_ON);
      EXPECT_EQ(int(conv.m_params.reserved[67]), 0x5a);
    }
    // Nothing could be read: no partitions appeared.
    EXPECT_EQ(conv.m_partitionCount, 0);
  });
}

TYPED_TEST(ConvolverBehaviour, PartitionCountAndScale)
{
  using T = TypeParam;
  withConvolver<T>(7, [](auto& conv) {
    const struct
    {
      int length, partitions;
    } cases[] = {{0, 1}, {1, 1}, {63, 1}, {64, 2}, {65, 2}, {640, 11}};
    const std::vector<T> h = as<T>(decayingImpulse(640, 3));
    for (const auto& c : cases)
    {
      conv.partitionImpulse(h.data(), nullptr, c.length, 22050.0f);
      EXPECT_EQ(conv.m_partitionCount, c.partitions) << c.length;
      // Only the head's spectra are kept: partitions of the head block,
      // transformed at twice its length, as far as the impulse reaches.
      const int Bh = conv.m_headBlock;
      const int headPartitions = std::max(1, (c.length + Bh - 1) / Bh);
      EXPECT_EQ(conv.m_headPartitions, headPartitions) << c.length;
      EXPECT_EQ(conv.m_headSpectra[1].capacity(), headPartitions * 2 * Bh) << c.length;
    }
    conv.partitionImpulse(h.data(), h.data(), 0, 22050.0f);
    for (int k = 0; k < conv.m_headSpectra[0].capacity(); ++k)
      ASSERT_EQ(conv.m_headSpectra[0].data()[k], T(0));

    // Prepared for 22050 Hz the spectra are twice those for 44100 Hz.
    conv.partitionImpulse(h.data(), h.data(), 200, 44100.0f);
    const int values = conv.m_headSpectra[1].capacity();
    const std::vector<T> at44(conv.m_headSpectra[1].data(), conv.m_headSpectra[1].data() + values);
    conv.partitionImpulse(h.data(), h.data(), 200, 22050.0f);
    ASSERT_EQ(conv.m_headSpectra[1].capacity(), values);
    for (int k = 0; k < values; ++k)
      ASSERT_EQ(conv.m_headSpectra[1].data()[k], T(2) * at44[k]) << k;
  });
}

// One impulse on both channels is kept once: channel 1 reads channel 0's
// head and short-part spectra. A stereo impulse loaded into the same
// convolver gives each channel its own again, and a mono one after it
// shares again; each load convolves both channels as the direct sum does.
TYPED_TEST(ConvolverBehaviour, OneImpulseOnBothChannelsIsKeptOnce)
{
  using T = TypeParam;
  const int L = 30000, length = L + 9000;
  const SparseCase mono = sparseCase(L, length, 97, 51);
  const SparseCase other = sparseCase(L, length, 89, 52);
  // The second channel of the stereo case: other's impulse on mono's input.
  Signal otherWet(length, 0.0);
  for (int j = 0; j < L; ++j)
    if (other.h[j] != 0)
      for (int t = j; t < length; ++t)
        otherWet[t] += other.h[j] * mono.x[1][t - j];
  // Head blocks of 4096, so that calls end inside them (short parts), and
  // of N, behind which tails take the impulse past its first 4096 samples.
  for (const int announced : {4096, 1})
    withConvolver<T>(7, [&](auto& conv) {
    conv.expectBlocks(announced);
    // The calls' 5000 frames leave them as they are.
    conv.limitHeadBlocks(announced);
    for (const bool stereo : {false, true, false})
    {
      SCOPED_TRACE(std::string(stereo ? "stereo" : "mono") + ", blocks of " + std::to_string(announced));
      prepare(conv, as<T>(mono.h), as<T>(stereo ? other.h : mono.h), false);
      conv.reset();
      ASSERT_EQ(conv.m_headBlock, announced == 1 ? 128 : 4096);
      if (announced == 1)
        ASSERT_GE(conv.m_tailCount, 1);
      else
        ASSERT_FALSE(conv.m_shortFFT.empty());
      ASSERT_GT(conv.m_headSpectra[0].capacity(), 0);
      for (auto* spectra : {conv.m_headSpectra, conv.m_shortSpectra})
        if (spectra[0].capacity() > 0)
        {
          EXPECT_EQ(spectra[1].ownsMemory(), stereo);
          EXPECT_EQ(spectra[1].data() == spectra[0].data(), !stereo);
        }
      std::vector<T> io[2] = {as<T>(mono.x[0]), as<T>(mono.x[1])};
      runBlocks(conv, io, 2, {4096, 1000, 37, 4096, 5000});
      EXPECT_LT(errorDb(io[0], delayed(mono.wet[0], 128, length)), limitDb<T>());
      EXPECT_LT(errorDb(io[1], delayed(stereo ? otherWet : mono.wet[1], 128, length)), limitDb<T>());
    }
    });
}

// Once the longest block has been seen, neither path allocates.
TYPED_TEST(ConvolverBehaviour, ProcessingDoesNotAllocate)
{
  using T = TypeParam;
  for (int order : {9, 14})
  {
    // At N = 512 also an impulse long enough for the tail partitions.
    const std::vector<int> lengths = order == 9 ? std::vector<int>{3 << order, 9000} : std::vector<int>{3 << order};
    for (int length : lengths)
    for (bool halfRate : {false, true})
    {
      withConvolver<T>(order, [&](auto& conv) {
        const int n = 1 << order;
        const std::vector<T> h = as<T>(decayingImpulse(length, 2));
        prepare(conv, h, h, halfRate);
        conv.m_enabled = true;
        const int longest = 1000;
        std::vector<T> io[2] = {as<T>(noise(2 * (n + longest), 8)), as<T>(noise(2 * (n + longest), 9))};
        T* warm[2] = {io[0].data(), io[1].data()};
        // One block long enough that the FIFOs have room for any later fill:
        // the input FIFO holds up to a head block (N) less one sample plus
        // one (decimated) block.
        conv.process(warm, (halfRate ? 2 : 1) * (n + longest), 2);
        for (int t = 0; t < n / 2; ++t)
          conv.processSample(io[0][t], 0, 2);

        const long before = g_allocations.load();
        const int sizes[] = {1, 999, 256, 257, longest, 3, 0, 64};
        for (int round = 0; round < 3 * n / 100 + 4; ++round)
        {
          for (int count : sizes)
          {
            T* buffers[2] = {io[0].data(), io[1].data()};
            conv.process(buffers, count, 2);
          }
        }
        for (int t = 0; t < 2 * n; ++t)
          conv.processSample(io[0][t % longest], t & 1, 2);
        conv.setMix(3);
        conv.reset();
        EXPECT_EQ(g_allocations.load() - before, 0) << "N = " << n << ", impulse " << length << (halfRate ? ", half rate" : "");
      });
    }
  }
}

TYPED_TEST(ConvolverBehaviour, NonsenseCallsDoNotCrash)
{
  using T = TypeParam;
  withConvolver<T>(7, [](auto& conv) {
    const std::vector<T> h = as<T>(decayingImpulse(100, 3));
    prepare(conv, h, h, false);
    conv.m_enabled = true;
    std::vector<T> io[2] = {std::vector<T>(300, std::numeric_limits<T>::quiet_NaN()), std::vector<T>(300)};
    T* buffers[2] = {io[0].data(), io[1].data()};
    conv.process(buffers, 300, 5);
    conv.process(buffers, -4, 2);
    EXPECT_EQ(conv.processSample(T(1), 7, 2), T(0));
    EXPECT_EQ(conv.processSample(T(1), -1, 2), T(0));
    conv.processSample(T(1), 0, 0);
    conv.loadImpulse(44100.0f, nullptr, wxString());
    EXPECT_EQ(int32_t(conv.m_params.halfRate), 0);
  });
}

TYPED_TEST(ConvolverBehaviour, StereoRunGivesChannelZeroItsMonoRun)
{
  // A mono impulse feeds both channels; nothing of channel 1 (its history,
  // its tail, its half-rate state) may reach channel 0. The impulse reaches
  // past the head, so the tail of long partitions takes part.
  using T = TypeParam;
  const int L = 4096 + 3 * 1024 + 100;
  const int length = 12000;
  const std::vector<T> h = as<T>(decayingImpulse(L, 41));
  const std::vector<T> x[2] = {as<T>(noise(length, 42)), as<T>(noise(length, 43))};
  for (int order : {7, 9})
  {
    for (bool halfRate : {false, true})
    {
      const int n = 1 << order;
      std::vector<T> block[2], mono[2];
      std::vector<T> sample[2], sampleMono, sampleMonoFresh;
      withConvolver<T>(order, [&](auto& conv) {
        prepare(conv, h, h, halfRate);
        block[0] = x[0];
        block[1] = x[1];
        runBlocks(conv, block, 2, {1, n / 2 - 1, 1000, 37, n / 2});
      });
      withConvolver<T>(order, [&](auto& conv) {
        prepare(conv, h, h, halfRate);
        mono[0] = x[0];
        mono[1].assign(length, T(0));
        runBlocks(conv, mono, 1, {1, n / 2 - 1, 1000, 37, n / 2});
      });
      withConvolver<T>(order, [&](auto& conv) {
        prepare(conv, h, h, halfRate);
        conv.m_enabled = true;
        for (int i = 0; i < length; ++i)
          for (int c = 0; c < 2; ++c)
            sample[c].push_back(conv.processSample(x[c][i], c, 2));
      });
      // A mono caller after a load: the first group it completes changes the
      // channel count from the load's 2 to 1, which restarts the fade-in.
      withConvolver<T>(order, [&](auto& conv) {
        prepare(conv, h, h, halfRate);
        conv.m_enabled = true;
        for (int i = 0; i < length; ++i)
          sampleMonoFresh.push_back(conv.processSample(x[0][i], 0, 1));
      });
      // The same caller with the count already at 1 (an empty mono block).
      withConvolver<T>(order, [&](auto& conv) {
        prepare(conv, h, h, halfRate);
        T* none[1] = {mono[1].data()};
        conv.process(none, 0, 1);
        conv.m_enabled = true;
        for (int i = 0; i < length; ++i)
          sampleMono.push_back(conv.processSample(x[0][i], 0, 1));
      });
      const std::string at = "N " + std::to_string(n) + (halfRate ? " half rate" : "");
      for (int i = 0; i < length; ++i)
      {
        ASSERT_EQ(block[0][i], mono[0][i]) << at << ", block path, sample " << i;
        ASSERT_EQ(sample[0][i], sampleMono[i]) << at << ", per-sample path, sample " << i;
      }
      if (!halfRate)
      {
        // The restart shows from 2N on: N/2 samples into the input, 3N/2 late.
        // Before it the two differ only in rounding: a head block of N holds
        // the first group and the restarted second.
        T peak = 0;
        for (T v : sample[0])
          peak = std::max(peak, std::abs(v));
        int first = 0;
        while (first < length && std::abs(sampleMonoFresh[first] - sample[0][first]) <= T(1e-4) * peak)
          ++first;
        EXPECT_EQ(first, 2 * n) << at;
      }
    }
  }
}

// The same samples on both channels of a mono impulse, as behind a mono
// chain: channel 0 is convolved once for both, and when the channels part
// (here within a call, in the middle of a long head block and of the tails'
// work, or after a reset), channel 1 goes on from a copy of channel 0's
// state. Each channel must get, to the bit, what channel 0 of a stereo run
// gets whose other channel differs from the first call on, in which the
// channels never run alike. A stereo impulse never runs them alike.
TYPED_TEST(ConvolverBehaviour, AlikeChannelsRunOnceAndPartBitForBit)
{
  using T = TypeParam;
  const int L = 40000, length = 60000;
  const Signal h = decayingImpulse(L, 61);
  const Signal x = noise(length, 62), y = noise(length, 63), other = noise(length, 64);
  const struct
  {
    int order;
    int expected;   // blocks announced (0: none)
    bool halfRate;
    int part;       // first sample where channel 1 differs (length: never)
    bool reset;     // a reset at the call before the part
    std::vector<int> periods;
  } cases[] = {
    {7, 0, false, 20000 + 37, false, {1, 255, 1000, 37, 768, 2048}},
    // parts a head block apart: the head's sums for the next block begun
    // and not begun
    {9, 2048, false, 33333, false, {512}},
    {9, 2048, false, 33333 + 2048, false, {512}},
    {9, 2048, true, 33333, false, {512}},
    {9, 2048, true, 33333 + 4096, false, {512}},
    {9, 2048, true, 17001, true, {2047, 1, 1999, 2049}},
    {9, 1024, true, length, false, {1024, 3}},
    {9, 4096, false, 41000, false, {4096, 5000, 17}},
  };
  for (const auto& c : cases)
  {
    const std::string at = "N " + std::to_string(1 << c.order) + " announced " + std::to_string(c.expected) +
                           (c.halfRate ? " half rate" : "") + " part at " + std::to_string(c.part);
    Signal right = x;
    for (int t = c.part; t < length; ++t)
      right[t] = y[t];
    // inputs, the calls' channel counts all 2
    const auto run = [&](const Signal& in0, const Signal& in1, bool wantAlike) {
      std::vector<T> io[2] = {as<T>(in0), as<T>(in1)};
      withConvolver<T>(c.order, [&](auto& conv) {
        conv.expectBlocks(c.expected);
        prepare(conv, as<T>(h), as<T>(h), c.halfRate);
        for (int from = 0, k = 0; from < length; ++k)
        {
          const int count = std::min(c.periods[k % c.periods.size()], length - from);
          if (c.reset && from < c.part && from + count >= c.part)
            conv.reset();
          T* buffers[2] = {io[0].data() + from, io[1].data() + from};
          conv.process(buffers, count, 2);
          from += count;
          // channels apart from the first call on never ran alike: nothing to copy
          ASSERT_EQ(conv.m_channelsAlike, wantAlike && from <= c.part) << at << " after " << from;
          ASSERT_EQ(conv.m_channelOneBehind, wantAlike && from <= c.part) << at << " after " << from;
        }
      });
      return std::vector<std::vector<T>>{io[0], io[1]};
    };
    const auto both = run(x, right, true);
    const auto left = run(x, other, false);
    const auto alone = run(right, other, false);
    for (int t = 0; t < length; ++t)
    {
      ASSERT_EQ(std::memcmp(&both[0][t], &left[0][t], sizeof(T)), 0) << at << ", channel 0 at " << t;
      ASSERT_EQ(std::memcmp(&both[1][t], &alone[0][t], sizeof(T)), 0) << at << ", channel 1 at " << t;
    }
  }

  withConvolver<T>(9, [&](auto& conv) {
    const Signal hs[2] = {decayingImpulse(3000, 65), decayingImpulse(3000, 66)};
    prepare(conv, as<T>(hs[0]), as<T>(hs[1]), false);
    EXPECT_FALSE(conv.m_channelsAlike);
    std::vector<T> io[2] = {as<T>(x), as<T>(x)};
    runBlocks(conv, io, 2, {512});
    for (int ch = 0; ch < 2; ++ch)
      EXPECT_LT(errorDb(io[ch], delayed(convolve(x, hs[ch], length), 512, length)), limitDb<T>())
        << "stereo impulse, channel " << ch;
  });
}

// A reset clears parted channels alike: while they then meet the same samples
// they run alike again (channel 0 once for both), and part again as before.
// Channels whose timing differs at the reset (a call on one channel alone)
// stay apart. Each channel must get, to the bit, what channel 0 of a run gets
// whose other channel differs throughout, with the same calls and reset.
TYPED_TEST(ConvolverBehaviour, AResetLetsPartedChannelsRunAlikeAgain)
{
  using T = TypeParam;
  const int L = 40000, length = 60000;
  const Signal h = decayingImpulse(L, 71);
  const Signal x = noise(length, 72), y = noise(length, 73), other = noise(length, 74);
  const Signal lone = noise(1000, 75);
  const struct
  {
    int order;
    int expected;     // blocks announced (0: none)
    bool halfRate;
    int reset;        // the reset comes before the first call from here on
    int part;         // first sample where channel 1 differs again (length: never)
    int loneCount;    // samples of a call on channel 1 alone before the reset (0: none)
    std::vector<int> periods;
  } cases[] = {
    {7, 0, false, 10000, 30000 + 37, 0, {1, 255, 1000, 37, 768, 2048}},
    {9, 2048, false, 12000, length, 0, {512}},
    {9, 2048, true, 12000, 33333, 0, {2047, 1, 1999, 2049}},
    {9, 4096, false, 9000, 41000, 0, {4096, 5000, 17}},
    {9, 2048, true, 12000, 33333, 3, {512}},
    {9, 0, false, 12000, 33333, 100, {256, 700}},
  };
  for (const auto& c : cases)
  {
    int reset = 0;
    for (int k = 0; reset < c.reset; ++k)
      reset += c.periods[k % c.periods.size()];
    const bool rejoins = c.loneCount == 0;
    const std::string at = "N " + std::to_string(1 << c.order) + " announced " + std::to_string(c.expected) +
                           (c.halfRate ? " half rate" : "") + " reset at " + std::to_string(reset) +
                           (rejoins ? "" : " after a lone call");
    Signal right = y;
    for (int t = reset; t < c.part; ++t)
      right[t] = x[t];
    const auto run = [&](const Signal& in0, const Signal& in1, int loneChannel, bool wantAlike) {
      std::vector<T> io[2] = {as<T>(in0), as<T>(in1)};
      withConvolver<T>(c.order, [&](auto& conv) {
        conv.expectBlocks(c.expected);
        prepare(conv, as<T>(h), as<T>(h), c.halfRate);
        std::vector<T> scratch = as<T>(lone);
        if (c.loneCount > 0)
          conv.convolveBlock(scratch.data(), c.loneCount, loneChannel, 2);
        for (int from = 0, k = 0; from < length; ++k)
        {
          const int count = std::min(c.periods[k % c.periods.size()], length - from);
          if (from == reset)
            conv.reset();
          T* buffers[2] = {io[0].data() + from, io[1].data() + from};
          conv.process(buffers, count, 2);
          from += count;
          const bool alike = wantAlike && rejoins && from > reset && from <= c.part;
          ASSERT_EQ(conv.m_channelsAlike, alike) << at << " after " << from;
          ASSERT_EQ(conv.m_channelOneBehind, alike) << at << " after " << from;
        }
      });
      return std::vector<std::vector<T>>{io[0], io[1]};
    };
    const auto both = run(x, right, 1, true);
    const auto left = run(x, other, 1, false);
    const auto alone = run(right, other, 0, false);
    for (int t = 0; t < length; ++t)
    {
      ASSERT_EQ(std::memcmp(&both[0][t], &left[0][t], sizeof(T)), 0) << at << ", channel 0 at " << t;
      ASSERT_EQ(std::memcmp(&both[1][t], &alone[0][t], sizeof(T)), 0) << at << ", channel 1 at " << t;
    }
  }
}

// A block longer than any before grows the queues and dry copies while the
// channels run alike; when they part in a later call as long, channel 1
// finds the room its own run would have made then, and nothing allocates.
TYPED_TEST(ConvolverBehaviour, PartingAfterALongAlikeBlockAllocatesNothing)
{
  using T = TypeParam;
  const int length = 40000, n = 512, longBlock = 6000;
  const std::vector<T> h = as<T>(decayingImpulse(9000, 76));
  const Signal x = noise(length, 77), y = noise(length, 78);
  for (bool halfRate : {false, true})
    withConvolver<T>(9, [&](auto& conv) {
      conv.expectBlocks(n);
      prepare(conv, h, h, halfRate);
      std::vector<T> io[2] = {as<T>(x), as<T>(x)};
      // the last call parts them
      const std::vector<int> calls = {n, n, longBlock, n, n, longBlock};
      int from = 0;
      for (std::size_t k = 0; k < calls.size(); ++k)
      {
        ASSERT_TRUE(conv.m_channelsAlike);
        T* buffers[2] = {io[0].data() + from, io[1].data() + from};
        const bool parts = k + 1 == calls.size();
        if (parts)
          for (int t = from; t < from + calls[k]; ++t)
            io[1][t] = T(y[t]);
        const long before = g_allocations.load();
        conv.process(buffers, calls[k], 2);
        if (parts)
        {
          EXPECT_EQ(g_allocations.load() - before, 0) << (halfRate ? "half rate" : "full rate");
        }
        from += calls[k];
      }
      EXPECT_FALSE(conv.m_channelsAlike);
    });
}

// Head blocks longer than N, taken when the owner expects long calls: the
// wet signal stays exactly N late (3N/2 per sample) whatever the calls bring,
// lined up with the blocks or not, of one length or changing every call, and
// the block path allocates nothing. The impulse is sparse past its first
// 700 samples so the direct sum stays short, and long enough that the tail
// of 8192 takes part behind heads of 1024.
TYPED_TEST(ConvolverBehaviour, LongHeadBlocksKeepTheLatencyAtAnyPeriod)
{
  using T = TypeParam;
  const int L = 60000, length = 72000, n = 512;
  Signal h[2] = {decayingImpulse(L, 51), decayingImpulse(L, 52)};
  for (Signal& v : h)
    for (int t = 700; t < L; ++t)
      if (t % 173 != 0 && t != L - 1)
        v[t] = 0;
  const Signal x[2] = {noise(length, 53), noise(length, 54)};
  Signal wet[2] = {Signal(length, 0.0), Signal(length, 0.0)};
  for (int c = 0; c < 2; ++c)
    for (int j = 0; j < L; ++j)
      if (h[c][j] != 0)
        for (int t = j; t < length; ++t)
          wet[c][t] += h[c][j] * x[c][t - j];

  std::vector<int> walk;   // every period from 1 to 4096 in a scattered order, once
  for (int k = 0; k < 4096; ++k)
    walk.push_back((k * 1237) % 4096 + 1);
  const struct
  {
    int expected;   // blocks announced
    int head;       // head block that follows
    std::vector<int> periods;
  } cases[] = {
    // Nothing announced: blocks of 3N/2, which the per-sample groups line up
    // with; calls of other lengths take part transforms.
    {0, 768, {1}},
    {0, 768, {4096, 3, 1023}},
    {1, 512, {1}},
    {1, 512, {4096, 3, 1023}},
    {1024, 1024, {1024}},
    {1024, 1024, {256}},   // a moving mix splits the engine's blocks
    {1500, 1024, {1500}},
    {2048, 2048, {2048}},
    {2048, 2048, {512}},   // the 64-bit engine's reverb: every part short
    {2048, 2048, {2047, 1, 1999, 2049}},
    {4096, 4096, {4096}},
    {4096, 4096, {4095}},
    {4096, 4096, {1, 4095, 4096, 333, 2048, 17, 1024, 4093}},
    {4096, 4096, walk},
    {8192, 4096, {8192, 5000}},
  };
  for (const auto& c : cases)
  {
    withConvolver<T>(9, [&](auto& conv) {
      conv.expectBlocks(c.expected);
      prepare(conv, as<T>(h[0]), as<T>(h[1]), false);
      ASSERT_EQ(conv.m_headBlock, c.head) << c.expected;
      std::vector<T> io[2] = {as<T>(x[0]), as<T>(x[1])};
      // The first calls grow the FIFOs; then nothing may allocate.
      long allocated = 0;
      const int total = length;
      for (int at = 0, k = 0; at < total; ++k)
      {
        const int count = std::min(c.periods[k % c.periods.size()], total - at);
        T* buffers[2] = {io[0].data() + at, io[1].data() + at};
        const long before = g_allocations.load();
        conv.process(buffers, count, 2);
        if (at > 3 * 8192)
          allocated += g_allocations.load() - before;
        at += count;
      }
      EXPECT_EQ(allocated, 0) << "head " << c.head << ", " << c.periods.size() << " periods from " << c.periods[0];
      for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT(errorDb(io[ch], delayed(wet[ch], n, length)), limitDb<T>())
          << "head " << c.head << ", " << c.periods.size() << " periods from " << c.periods[0] << ", channel " << ch;
    });
  }

  // Per sample, with a head block longer than its groups: 3N/2 late.
  const Signal ramp = perSampleGain<T>(length, n / 2, 2);
  withConvolver<T>(9, [&](auto& conv) {
    conv.expectBlocks(2048);
    prepare(conv, as<T>(h[0]), as<T>(h[1]), false);
    ASSERT_EQ(conv.m_headBlock, 2048);
    conv.m_enabled = true;
    std::vector<T> y[2] = {std::vector<T>(length), std::vector<T>(length)};
    for (int t = 0; t < length; ++t)
      for (int ch = 0; ch < 2; ++ch)
        y[ch][t] = conv.processSample(T(x[ch][t]), ch, 2);
    for (int ch = 0; ch < 2; ++ch)
    {
      const int faded = 1100;
      Signal missing(x[ch].begin(), x[ch].begin() + faded);
      for (int t = 0; t < faded; ++t)
        missing[t] *= 1.0 - ramp[t];
      const Signal lost = convolve(missing, h[ch], length);
      Signal want = wet[ch];
      for (int t = 0; t < length; ++t)
        want[t] -= lost[t];
      EXPECT_LT(errorDb(y[ch], delayed(want, 3 * n / 2, length)), limitDb<T>()) << "processSample, channel " << ch;
    }
  });
}

// A load made before any block expects the engine's whole room (head blocks
// of 4096 here); the blocks that come are shorter, then long, then short
// again. The plan that plays follows them: short calls play in head blocks of
// N from the first call on, and each change switches once the other plan,
// fed beside, has settled, never before. Every sample is the direct
// convolution N late, so no switch steps, drops or repeats a sample, and
// nothing allocates once the calls run.
TYPED_TEST(ConvolverBehaviour, PlansFollowThePeriodWithoutAStep)
{
  using T = TypeParam;
  constexpr int Q = QOf<T>::value;
  using Conv = qvxcFFTConvolver<T, Q, 9, 512>;
  const int L = 20000, n = 512;
  Signal h[2] = {decayingImpulse(L, 61), decayingImpulse(L, 62)};
  for (Signal& v : h)
    for (int t = 700; t < L; ++t)
      if (t % 173 != 0 && t != L - 1)
        v[t] = 0;
  const std::vector<T> hl = as<T>(h[0]), hr = as<T>(h[1]);
  const qvxcFFTConvolverParams p = paramsWith(10.0f, false);
  const auto load = [&](Xi_fftconv<T, Q>& plan) {
    Conv& conv = static_cast<Conv&>(plan);
    conv.loadImpulse(22050.0f, &p, wxString());
    conv.partitionImpulse(hl.data(), hr.data(), L, 22050.0f);
  };
  qvxFFTConvolverPlans<T, Q> plans(9);
  plans.load(4096, true, load);
  ASSERT_TRUE(plans.hasTwoPlans());
  ASSERT_EQ(plans.mainPlan().headBlock(), 4096);

  struct Phase
  {
    int samples;
    std::vector<int> calls;
    int headAtStart;   // the plan playing after the phase's first call
    int headAtEnd;     // and after its last
  };
  const int settle = int(plans.mainPlan().settleSamples());
  const Phase phases[] = {
    {30000, {128}, 512, 512},
    {settle + 20000, {4096}, 512, 4096},
    {settle + 20000, {128, 1, 333}, 4096, 512},
    {2 * 4096, {4096}, 512, 512},   // too short a while to switch
    {3000, {64}, 512, 512},
  };
  int length = 0;
  for (const Phase& ph : phases)
    length += ph.samples;
  const Signal x[2] = {noise(length, 63), noise(length, 64)};
  Signal wet[2] = {Signal(length, 0.0), Signal(length, 0.0)};
  for (int c = 0; c < 2; ++c)
    for (int j = 0; j < L; ++j)
      if (h[c][j] != 0)
        for (int t = j; t < length; ++t)
          wet[c][t] += h[c][j] * x[c][t - j];

  std::vector<T> io[2] = {as<T>(x[0]), as<T>(x[1])};
  long allocated = 0;
  int at = 0;
  for (const Phase& ph : phases)
  {
    const int end = at + ph.samples;
    for (int k = 0; at < end; ++k)
    {
      const int count = std::min(ph.calls[k % ph.calls.size()], end - at);
      T* buffers[2] = {io[0].data() + at, io[1].data() + at};
      const long before = g_allocations.load();
      plans.process(buffers, count, 2);
      if (at > 3 * 8192)
        allocated += g_allocations.load() - before;
      at += count;
      if (k == 0)
      {
        EXPECT_EQ(plans.playingHeadBlock(), ph.headAtStart) << "first call of a phase from " << ph.calls[0];
      }
    }
    EXPECT_EQ(plans.playingHeadBlock(), ph.headAtEnd) << "end of a phase of calls from " << ph.calls[0];
  }
  EXPECT_EQ(allocated, 0);
  for (int ch = 0; ch < 2; ++ch)
  {
    EXPECT_LT(errorDb(io[ch], delayed(wet[ch], n, length)), limitDb<T>()) << "channel " << ch;
    // Around each switch, sample by sample: no step at all.
    double peak = 0, worst = 0;
    const Signal want = delayed(wet[ch], n, length);
    for (int t = 0; t < length; ++t)
    {
      peak = std::max(peak, std::fabs(want[t]));
      worst = std::max(worst, std::fabs(double(io[ch][t]) - want[t]));
    }
    EXPECT_LT(worst, (std::is_same_v<T, float> ? 1e-4 : 1e-10) * peak) << "channel " << ch;
  }
}

// Calls that fit the main plan play through it alone: the samples are those
// of the convolver by itself, to the bit; a reset lets the next call pick
// again, and a main plan of head blocks of N needs no second one.
TYPED_TEST(ConvolverBehaviour, PlansOnTheMainPlansBlocksAreTheConvolversOwn)
{
  using T = TypeParam;
  constexpr int Q = QOf<T>::value;
  using Conv = qvxcFFTConvolver<T, Q, 9, 512>;
  const int L = 9000, length = 40000;
  const std::vector<T> hl = as<T>(decayingImpulse(L, 71)), hr = as<T>(decayingImpulse(L, 72));
  const qvxcFFTConvolverParams p = paramsWith(4.0f, false);
  const auto load = [&](Xi_fftconv<T, Q>& plan) {
    Conv& conv = static_cast<Conv&>(plan);
    conv.loadImpulse(22050.0f, &p, wxString());
    conv.partitionImpulse(hl.data(), hr.data(), L, 22050.0f);
  };
  const Signal x[2] = {noise(length, 73), noise(length, 74)};
  for (int block : {2048, 4096, 8192})
  {
    qvxFFTConvolverPlans<T, Q> plans(9);
    plans.load(4096, true, load);
    Conv alone;
    alone.expectBlocks(4096);
    load(alone);
    std::vector<T> a[2] = {as<T>(x[0]), as<T>(x[1])}, b[2] = {as<T>(x[0]), as<T>(x[1])};
    // 2048: shorter than the main plan's head block
    for (int at = 0; at < length; at += block)
    {
      const int count = std::min(block, length - at);
      T* pa[2] = {a[0].data() + at, a[1].data() + at};
      T* pb[2] = {b[0].data() + at, b[1].data() + at};
      plans.process(pa, count, 2);
      alone.process(pb, count, 2);
    }
    if (block == 2048)
    {
      EXPECT_EQ(plans.playingHeadBlock(), 512);
      EXPECT_LT(errorDb(a[0], Signal(b[0].begin(), b[0].end())), limitDb<T>());
    }
    else
    {
      EXPECT_EQ(plans.playingHeadBlock(), 4096) << block;
      EXPECT_EQ(a[0], b[0]) << block;
      EXPECT_EQ(a[1], b[1]) << block;
    }
    // After a reset both plans are silent: the next call picks at once.
    plans.reset();
    std::vector<T> s(256, T(0));
    T* ps[2] = {s.data(), s.data()};
    plans.process(ps, 256, 1);
    EXPECT_EQ(plans.playingHeadBlock(), 512) << block;
  }
  qvxFFTConvolverPlans<T, Q> small(9), seen(9);
  small.load(1000, true, load);
  EXPECT_FALSE(small.hasTwoPlans());
  EXPECT_EQ(small.playingHeadBlock(), 512);
  // Blocks the owner has seen need no second plan.
  seen.load(4096, false, load);
  EXPECT_FALSE(seen.hasTwoPlans());
  EXPECT_EQ(seen.playingHeadBlock(), 4096);
}
