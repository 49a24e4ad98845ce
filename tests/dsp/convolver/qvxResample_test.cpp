#include "dsp/convolver/qvxResample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
template <typename T> struct Engine;
template <> struct Engine<float>
{
  using R = qvxResample<float, 0>;
};
template <> struct Engine<double>
{
  using R = qvxResample<double, 1>;
};

template <typename T> void fill(qvxcSampleBuffer<T>& b, const std::vector<double>& v)
{
  b.allocate(static_cast<int>(v.size()));
  for (size_t i = 0; i < v.size(); ++i)
    b[static_cast<int>(i)] = static_cast<T>(v[i]);
}
} // namespace

template <typename T> class qvxResampleTest : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(qvxResampleTest, SampleTypes);

TYPED_TEST(qvxResampleTest, LengthRule)
{
  using R = typename Engine<TypeParam>::R;
  struct Case
  {
    float from, to;
    int count, expected;
  } cases[] = {
      {44100, 48000, 1000, 1088}, {48000, 44100, 1000, 918},   {44100, 22050, 1000, 500},
      {48000, 22050, 1000, 459},  {44100, 88200, 1000, 2000},  {96000, 44100, 96000, 44100},
      {44100, 96000, 3, 6},       {48000, 48000, 777, 777},    {44100, 96000, 1, 2},
      {96000, 44100, 1, 0},       {44100, 48000, 0, 0},
  };
  for (const Case& c : cases)
  {
    qvxcSampleBuffer<TypeParam> b;
    fill(b, std::vector<double>(c.count, 0.25));
    int n = -1;
    R(c.from, c.to).resample(b, c.count, &n);
    EXPECT_EQ(n, c.expected) << c.from << " -> " << c.to << ", " << c.count;
    EXPECT_EQ(R(c.from, c.to).resampledLength(c.count), c.expected);
    // A constant stays constant at any ratio, clamped ends included.
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(b[i], TypeParam(0.25)) << i;
  }
}

TYPED_TEST(qvxResampleTest, EqualRatesAndStepTwoKeepSamples)
{
  using R = typename Engine<TypeParam>::R;
  std::vector<double> v(101);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = std::sin(0.37 * i) * 0.8;
  qvxcSampleBuffer<TypeParam> b;
  fill(b, v);
  int n = 0;
  R(48000, 48000).resample(b, 101, &n);
  ASSERT_EQ(n, 101);
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(b[i], TypeParam(v[i]));

  // Halving the rate steps by exactly 2: every second input, unchanged.
  R(44100, 22050).resample(b, 101, &n);
  ASSERT_EQ(n, 50);
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(b[i], TypeParam(v[2 * i])) << i;
}

// The interpolation against the signal it samples: a slow sine taken from
// 44100 to 48000 Hz lands on the same sine at the new rate, its position
// advancing by the float step.
TYPED_TEST(qvxResampleTest, FollowsAnAnalyticSignal)
{
  using R = typename Engine<TypeParam>::R;
  const double w = 2.0 * M_PI * 500.0 / 44100.0;
  std::vector<double> v(4410);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = std::sin(w * i);
  qvxcSampleBuffer<TypeParam> b;
  fill(b, v);
  int n = 0;
  R(44100, 48000).resample(b, 4410, &n);
  ASSERT_EQ(n, 4800);
  const double step = static_cast<float>(44100.0 / 48000.0);
  EXPECT_EQ(b[0], TypeParam(v[0]));
  double worst = 0.0;
  for (int i = 10; i < n - 10; ++i)
    worst = std::max(worst, std::fabs(static_cast<double>(b[i]) - std::sin(w * i * step)));
  EXPECT_LT(worst, 2e-6);

  // Along a straight line the output follows it up to the factor 24 x 0.04166666666.
  std::vector<double> ramp(200);
  for (size_t i = 0; i < ramp.size(); ++i)
    ramp[i] = 0.001 * i;
  fill(b, ramp);
  R(44100, 96000).resample(b, 200, &n);
  for (int i = 10; i < n - 20; ++i)
  {
    const double p = i * static_cast<double>(static_cast<float>(44100.0 / 96000.0));
    ASSERT_NEAR(static_cast<double>(b[i]), 0.001 * p, 1e-6) << i;
  }
}

TYPED_TEST(qvxResampleTest, GrowsOnlyWhenTheResultIsLonger)
{
  using R = typename Engine<TypeParam>::R;
  qvxcSampleBuffer<TypeParam> b;
  fill(b, std::vector<double>(1000, 0.5));
  int n = 0;
  R(44100, 48000).resample(b, 1000, &n);
  EXPECT_EQ(b.capacity(), 1088);
  R(48000, 44100).resample(b, 1088, &n);
  EXPECT_EQ(n, 999); // 1088 x 0.91875 = 999.6
  EXPECT_EQ(b.capacity(), 1088);

  // A view of someone else's memory is never grown: it gets what it holds.
  TypeParam memory[5] = {0.25, 0.25, 0.25, 0.25, 0.25};
  qvxcSampleBuffer<TypeParam> view;
  view.view(memory, 5);
  R(44100, 96000).resample(view, 3, &n);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(view.data(), memory);
  EXPECT_EQ(memory[4], TypeParam(0.25));
}

// Rates a damaged header may carry leave the samples alone and say so.
TYPED_TEST(qvxResampleTest, UnusableRates)
{
  using R = typename Engine<TypeParam>::R;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float bad[][2] = {{0, 44100}, {44100, 0}, {-44100, 48000}, {inf, 44100}, {44100, inf}, {1, 3.0e9f}};
  for (const auto& r : bad)
  {
    EXPECT_EQ(R(r[0], r[1]).resampledLength(1000000), -1) << r[0] << " " << r[1];
    qvxcSampleBuffer<TypeParam> b;
    fill(b, {0.1, 0.2, 0.3, 0.4});
    int n = 0;
    R(r[0], r[1]).resample(b, 4, &n);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(b[3], TypeParam(0.4));
  }
  // Not a number: no conversion, as with equal rates.
  EXPECT_EQ(R(nan, 44100).resampledLength(10), 10);
}
