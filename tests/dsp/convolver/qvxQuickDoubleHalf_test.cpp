// The half-rate stage: pairing across calls, response of the half-band
// decimator against its transfer function, unit gain, flushing.

#include "dsp/convolver/qvxQuickDoubleHalf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
template <typename T>
class HalfRateTest : public ::testing::Test
{
};
template <typename T> struct QOf;
template <> struct QOf<float> { static constexpr int value = 0; };
template <> struct QOf<double> { static constexpr int value = 1; };
template <typename T> using Stage = qvxQuickDoubleHalf<T, QOf<T>::value>;

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(HalfRateTest, SampleTypes);

std::vector<double> noise(int n, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v)
    x = dist(rng);
  return v;
}

template <typename T>
std::vector<T> as(const std::vector<double>& v)
{
  return std::vector<T>(v.begin(), v.end());
}

// Response of one cascade of sections (a + z^-2) / (1 + a z^-2) at z = e^{jw}.
template <typename T>
std::complex<double> cascadeResponse(const qvxcAllpassCascade<T>& c, double w)
{
  const std::complex<double> z2 = std::polar(1.0, -2.0 * w);
  std::complex<double> h = 1.0;
  for (int s = 0; s < c.sectionCount(); ++s)
  {
    const double a = double(c.coefficient(s));
    h *= (a + z2) / (1.0 + a * z2);
  }
  return h;
}
} // namespace

TYPED_TEST(HalfRateTest, ConstructionState)
{
  using T = TypeParam;
  Stage<T> s;
  for (int c = 0; c < 2; ++c)
  {
    EXPECT_TRUE(s.m_pendingFlag[c]);
    EXPECT_FALSE(s.m_owedFlag[c]);
    EXPECT_EQ(s.m_pending[c], T(0));
    EXPECT_EQ(s.m_last[c], T(0));
  }
  EXPECT_NEAR(double(s.m_filter.m_proc.b0), 0.95607, 1e-5);
  EXPECT_NEAR(double(s.m_filter.m_proc.b1), 1.91214, 1e-5);
  EXPECT_NEAR(double(s.m_filter.m_proc.b2), 0.95607, 1e-5);
  EXPECT_NEAR(double(s.m_filter.m_proc.a1), 1.91024, 1e-5);
  EXPECT_NEAR(double(s.m_filter.m_proc.a2), 0.91403, 1e-5);
  const double dc = double(s.m_filter.m_proc.b0 + s.m_filter.m_proc.b1 + s.m_filter.m_proc.b2) /
                    (1.0 + double(s.m_filter.m_proc.a1) + double(s.m_filter.m_proc.a2));
  EXPECT_NEAR(dc, 1.0, (std::is_same_v<T, float> ? 1e-5 : 1e-12));
  ASSERT_EQ(s.m_downPair.cascadeA().sectionCount(), 2);
  EXPECT_EQ(s.m_downPair.cascadeA().coefficient(0), T(0.07986642623635751));
  EXPECT_EQ(s.m_downPair.cascadeB().coefficient(1), T(0.8344118914807379));
}

TYPED_TEST(HalfRateTest, PairingFollowsTheFlags)
{
  using T = TypeParam;
  Stage<T> s;
  std::vector<T> buf(16, T(1));
  // (count, values returned, pending afterwards), starting with a pending zero.
  const struct
  {
    int count, produced;
    bool pending;
  } steps[] = {{3, 2, false}, {4, 2, false}, {3, 1, true}, {4, 2, true}, {0, 0, true}, {1, 1, false}};
  for (const auto& step : steps)
  {
    EXPECT_EQ(s.downsample(buf.data(), step.count, 0), step.produced) << step.count;
    EXPECT_EQ(s.m_pendingFlag[0], step.pending) << step.count;
    s.upsample(buf.data(), step.produced, step.count, 0);
    EXPECT_EQ(s.m_owedFlag[0], !step.pending) << step.count;
  }
  // Channel 1 saw none of it.
  EXPECT_TRUE(s.m_pendingFlag[1]);
  EXPECT_FALSE(s.m_owedFlag[1]);
}

TYPED_TEST(HalfRateTest, BlocksJoinLikeOneStream)
{
  using T = TypeParam;
  const std::vector<double> x = noise(768 + 1000, 7);

  // One call for the whole stream.
  Stage<T> whole;
  std::vector<T> a = as<T>(x);
  const int total = static_cast<int>(a.size());
  const int half = whole.downsample(a.data(), total, 0);
  EXPECT_EQ(half, total / 2);   // the leading zero pairs with the first sample; the last waits
  std::vector<T> decimated(a.begin(), a.begin() + half);
  whole.upsample(a.data(), half, total, 0);

  // The same stream in blocks of 255, 256, 257 and then uneven sizes.
  Stage<T> blocks;
  std::vector<T> b = as<T>(x);
  std::vector<T> decimatedBlocks;
  const int sizes[] = {255, 256, 257, 1, 2, 3, 500, 17, 220, 257};
  int at = 0, row = 0;
  for (int count : sizes)
  {
    const int i = blocks.downsample(b.data() + at, count, 0);
    if (row < 3)
    {
      EXPECT_EQ(i, 128) << count;
    }
    decimatedBlocks.insert(decimatedBlocks.end(), b.begin() + at, b.begin() + at + i);
    blocks.upsample(b.data() + at, i, count, 0);
    at += count;
    ++row;
  }
  ASSERT_EQ(at, total);
  // The trailing held-back sample is not in the one-shot result either.
  ASSERT_GE(decimatedBlocks.size(), decimated.size() - 1);
  for (std::size_t k = 0; k + 1 < decimated.size(); ++k)
    ASSERT_EQ(decimatedBlocks[k], decimated[k]) << k;
  for (int k = 0; k < total; ++k)
    ASSERT_EQ(b[k], a[k]) << k;
}

TYPED_TEST(HalfRateTest, ConstantPassesAtUnitGain)
{
  using T = TypeParam;
  Stage<T> s;
  // In float the low-pass, whose poles sit near the half-rate Nyquist
  // frequency, keeps a rounding limit cycle of a few 1e-5.
  const double tolerance = std::is_same_v<T, float> ? 1e-4 : 1e-9;
  std::vector<T> buf(4000, T(1));
  const int i = s.downsample(buf.data(), 4000, 1);
  EXPECT_NEAR(double(buf[i - 1]), 1.0, tolerance);
  s.upsample(buf.data(), i, 4000, 1);
  for (int k = 3000; k < 4000; ++k)
    ASSERT_NEAR(double(buf[k]), 1.0, tolerance) << k;
}

TYPED_TEST(HalfRateTest, DecimatorMatchesItsTransferFunction)
{
  // v = decimated (1 + z^-1)/2 x H, H(z) = (A(z^2) + z^-1 B(z^2)) / 2. A steady
  // sine of w comes out as a sine of 2w at the half rate with amplitude |G(w)|.
  using T = TypeParam;
  for (double w : {0.05 * M_PI, 0.2 * M_PI, 0.4 * M_PI, 0.6 * M_PI, 0.8 * M_PI})
  {
    Stage<T> s;
    const int n = 20000;
    std::vector<T> x(n);
    for (int t = 0; t < n; ++t)
      x[t] = T(std::sin(w * t));
    const int half = s.downsample(x.data(), n, 0);

    const std::complex<double> zm1 = std::polar(1.0, -w);
    const std::complex<double> h =
      0.5 * (cascadeResponse(s.m_downPair.cascadeA(), w) + zm1 * cascadeResponse(s.m_downPair.cascadeB(), w));
    const double expected = std::abs(0.5 * (1.0 + zm1) * h);

    // Least-squares fit of sin and cos of 2w over the settled second half.
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (int k = half / 2; k < half; ++k)
    {
      const double sv = std::sin(2 * w * k), cv = std::cos(2 * w * k), y = double(x[k]);
      ss += sv * sv;
      cc += cv * cv;
      sc += sv * cv;
      ys += y * sv;
      yc += y * cv;
    }
    const double det = ss * cc - sc * sc;
    const double ps = (ys * cc - yc * sc) / det, pc = (yc * ss - ys * sc) / det;
    const double measured = std::hypot(ps, pc);
    EXPECT_NEAR(measured, expected, 2e-4 + 1e-3 * expected) << "w = " << w / M_PI << " pi";
  }
}

TYPED_TEST(HalfRateTest, ChannelsShareNoState)
{
  using T = TypeParam;
  const std::vector<double> x0 = noise(999, 1), x1 = noise(999, 2);
  Stage<T> both, alone;
  std::vector<T> a0 = as<T>(x0), a1 = as<T>(x1), b1 = as<T>(x1);
  const int i0 = both.downsample(a0.data(), 999, 0);
  const int i1 = both.downsample(a1.data(), 999, 1);
  both.upsample(a0.data(), i0, 999, 0);
  both.upsample(a1.data(), i1, 999, 1);
  const int j1 = alone.downsample(b1.data(), 999, 1);
  alone.upsample(b1.data(), j1, 999, 1);
  EXPECT_EQ(a1, b1);
}

TYPED_TEST(HalfRateTest, DecayingSignalFlushesToZeroNotDenormals)
{
  using T = TypeParam;
  Stage<T> s;
  std::vector<T> buf(1 << 16, T(0));
  buf[0] = T(1);
  int i = s.downsample(buf.data(), static_cast<int>(buf.size()), 0);
  s.upsample(buf.data(), i, static_cast<int>(buf.size()), 0);
  for (int round = 0; round < 40; ++round)
  {
    std::fill(buf.begin(), buf.end(), T(0));
    i = s.downsample(buf.data(), static_cast<int>(buf.size()), 0);
    s.upsample(buf.data(), i, static_cast<int>(buf.size()), 0);
  }
  for (T v : buf)
    EXPECT_EQ(std::fpclassify(v) == FP_SUBNORMAL, false);
  EXPECT_EQ(s.m_filter.m_proc.y1[0], T(0));
  EXPECT_EQ(buf.back(), T(0));
}

// The convolver's half-rate path after a NaN or infinite input sample: every
// value leaving it is finite, and once the filters have settled it gives what
// a run without the bad sample gives.
TYPED_TEST(HalfRateTest, NonFiniteSampleLeavesNoTrace)
{
  using T = TypeParam;
  const T poison[] = {std::numeric_limits<T>::quiet_NaN(), std::numeric_limits<T>::infinity()};
  for (T bad : poison)
  {
    Stage<T> clean, hit;
    const std::vector<double> x = noise(256 * 16, 3);
    for (int block = 0; block < 16; ++block)
    {
      std::vector<T> a(x.begin() + block * 256, x.begin() + (block + 1) * 256);
      std::vector<T> b = a;
      if (block == 2)
        b[17] = bad;
      const int i = clean.downsample(a.data(), 256, 0);
      ASSERT_EQ(hit.downsample(b.data(), 256, 0), i);
      clean.upsample(a.data(), i, 256, 0);
      hit.upsample(b.data(), i, 256, 0);
      for (int n = 0; n < 256; ++n)
      {
        ASSERT_TRUE(std::isfinite(double(b[n]))) << bad << " block " << block << " sample " << n;
        // Two half-band pairs and a low-pass, all with poles well inside the
        // unit circle: settled within two blocks.
        if (block >= 5)
        {
          ASSERT_NEAR(double(b[n]), double(a[n]), 1e-5) << bad << " block " << block << " sample " << n;
        }
      }
    }
  }
}

// Both channels in one call against a call per channel, bit for bit, over
// blocks of odd and even lengths (which swap the held and owed samples), a
// stretch where the half-rate values are fewer than the count asks for, and
// channel 1 alone for two odd blocks between, which part the channels' steps
// and join them again with different histories.
TYPED_TEST(HalfRateTest, StereoCallsAreTheChannelCallsBitForBit)
{
  using T = TypeParam;
  const std::vector<double> x[2] = {noise(6000, 11), noise(6000, 12)};
  Stage<T> single, both;
  std::vector<T> one[2] = {as<T>(x[0]), as<T>(x[1])}, two[2] = {one[0], one[1]};
  const int sizes[] = {256, 255, 1, 2, 257, 3, 1024, 17, 0, 511, 64};
  int at = 0;
  for (int round = 0; round < 3; ++round)
  {
    for (const int count : sizes)
    {
      if (at + count > 6000)
        break;
      ASSERT_TRUE(both.inStep());
      int i[2];
      for (int c = 0; c < 2; ++c)
        i[c] = single.downsample(one[c].data() + at, count, c);
      const int j = both.downsample(two[0].data() + at, two[1].data() + at, count);
      ASSERT_EQ(i[0], j);
      ASSERT_EQ(i[1], j);
      // Fewer values than the count asks for, in the second round.
      const int given = round == 1 && j > 1 ? j - 1 : j;
      for (int c = 0; c < 2; ++c)
        single.upsample(one[c].data() + at, given, count, c);
      both.upsample(two[0].data() + at, two[1].data() + at, given, count);
      for (int c = 0; c < 2; ++c)
        for (int k = at; k < at + count; ++k)
          ASSERT_EQ(std::memcmp(&one[c][k], &two[c][k], sizeof(T)), 0) << "sample " << k << ", channel " << c;
      at += count;
    }
    if (round == 1)
    {
      for (const int count : {3, 5})
      {
        const int i = single.downsample(one[1].data() + at, count, 1);
        ASSERT_EQ(both.downsample(two[1].data() + at, count, 1), i);
        single.upsample(one[1].data() + at, i, count, 1);
        both.upsample(two[1].data() + at, i, count, 1);
        EXPECT_EQ(both.inStep(), count == 5);
        at += count;
      }
    }
  }
  EXPECT_GT(at, 4000);
}
