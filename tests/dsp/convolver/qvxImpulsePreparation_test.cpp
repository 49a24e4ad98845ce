#include "dsp/convolver/qvxImpulsePreparation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
template <typename T> struct Q;
template <> struct Q<float> : std::integral_constant<int, 0>
{
};
template <> struct Q<double> : std::integral_constant<int, 1>
{
};

template <typename T> struct Prepared
{
  int frames = 0;
  std::vector<double> left, right;
};

template <typename T>
Prepared<T> prepare(const std::vector<double>& interleaved, int channels, float from, float to)
{
  std::vector<T> samples(interleaved.begin(), interleaved.end());
  int frames = static_cast<int>(interleaved.size()) / std::max(channels, 1);
  qvxPreparedImpulse<T, Q<T>::value> out;
  prepareImpulse<T, Q<T>::value>(samples.data(), &frames, channels, from, to, out);
  EXPECT_EQ(frames, out.frames);
  Prepared<T> p;
  p.frames = frames;
  for (int i = 0; i < frames; ++i)
  {
    p.left.push_back(static_cast<double>(out.channel[0][i]));
    p.right.push_back(static_cast<double>(out.channel[1][i]));
  }
  return p;
}

double rms(const std::vector<double>& x)
{
  double sum = 0.0;
  for (double v : x)
    sum += v * v;
  return std::sqrt(sum / x.size());
}

// A decaying impulse with a quiet lead-in and a tail that sinks below -96 dB.
std::vector<double> decaying(int lead, int body, int tail)
{
  std::vector<double> x(lead, 0.0);
  x.insert(x.end(), {0.001, 0.01, 0.02}); // above -96 dB, below -32 dB: still cut
  for (int i = 0; i < body; ++i)
    x.push_back(0.8 * std::exp(-i / 60.0) * (i % 2 ? 1 : -1) + 2e-5);
  x.insert(x.end(), tail, 1e-5);
  return x;
}
} // namespace

TEST(qvxImpulseLevels, SystemDecibels)
{
  EXPECT_EQ(qvxImpulseOnsetThreshold(), std::exp(-3.6968576908111572));
  EXPECT_EQ(qvxImpulseTailThreshold(), std::exp(-11.09057331085205));
  EXPECT_EQ(qvxImpulseTargetRms(), std::exp(-6.353973865509033));
  EXPECT_NEAR(qvxImpulseTargetRms(), 0.0017398, 1e-7);
}

template <typename T> class qvxImpulsePreparationTest : public ::testing::Test
{
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(qvxImpulsePreparationTest, SampleTypes);

TYPED_TEST(qvxImpulsePreparationTest, TrimPoints)
{
  // Mono: the lead-in and the three samples below -32 dB go, the body stays
  // up to its last sample above -96 dB (2e-5 rides on every body sample).
  const std::vector<double> mono = decaying(10, 500, 40);
  Prepared<TypeParam> p = prepare<TypeParam>(mono, 1, 44100, 44100);
  EXPECT_EQ(p.frames, 500);
  // The first kept sample is the first body sample, levelled.
  const double g = qvxImpulseTargetRms() / rms(std::vector<double>(mono.begin() + 13, mono.begin() + 513));
  EXPECT_NEAR(p.left[0], -0.8 * g + 2e-5 * g, 1e-6);

  // Stereo: one span for both channels, from the earliest onset in either to
  // the latest sample above -96 dB in either.
  std::vector<double> stereo(2 * 100, 0.0);
  stereo[2 * 20 + 1] = 0.03;  // right rises first
  stereo[2 * 25] = 0.5;
  stereo[2 * 70] = 2e-5;      // left's last sample above -96 dB
  stereo[2 * 60 + 1] = 0.2;
  stereo[2 * 80 + 1] = 1.5e-5; // below -96 dB: not counted
  p = prepare<TypeParam>(stereo, 2, 48000, 48000);
  EXPECT_EQ(p.frames, 51);
  EXPECT_GT(p.right[0], 0.0);
  EXPECT_EQ(p.left[0], 0.0);
  EXPECT_GT(p.left[50], 0.0);
}

TEST(qvxImpulsePreparation, ThresholdsCompareStrictly)
{
  const double a = qvxImpulseOnsetThreshold();
  const double b = qvxImpulseTailThreshold();
  std::vector<double> x = {a, 0.0, std::nextafter(a, 1.0), 0.1, b, std::nextafter(b, 1.0), b, 0.0};
  const Prepared<double> p = prepare<double>(x, 1, 44100, 44100);
  EXPECT_EQ(p.frames, 4); // from index 2 to index 5
}

TYPED_TEST(qvxImpulsePreparationTest, QuietImpulseIsLeftAlone)
{
  std::vector<double> x = {0.0248, -0.02, 1e-40, 0.01, 0.0};
  const Prepared<TypeParam> p = prepare<TypeParam>(x, 1, 44100, 96000);
  ASSERT_EQ(p.frames, 5);
  for (int i = 0; i < 5; ++i)
  {
    EXPECT_EQ(p.left[i], static_cast<double>(static_cast<TypeParam>(x[i])));
    EXPECT_EQ(p.right[i], p.left[i]);
  }
}

TYPED_TEST(qvxImpulsePreparationTest, LevelsEachChannelToMinus55dB)
{
  std::vector<double> x;
  for (int i = 0; i < 3000; ++i)
  {
    const double env = std::exp(-i / 400.0);
    x.push_back(0.9 * env * std::sin(0.3 * i));
    x.push_back(0.1 * env * std::cos(0.17 * i));
  }
  const Prepared<TypeParam> p = prepare<TypeParam>(x, 2, 44100, 44100);
  EXPECT_NEAR(rms(p.left), 0.00173982, 0.00173982 * 1e-5);
  EXPECT_NEAR(rms(p.right), 0.00173982, 0.00173982 * 1e-5);

  // A silent channel stays silent while the other is levelled.
  for (size_t i = 1; i < x.size(); i += 2)
    x[i] = 0.0;
  const Prepared<TypeParam> q = prepare<TypeParam>(x, 2, 44100, 44100);
  EXPECT_NEAR(rms(q.left), 0.00173982, 0.00173982 * 1e-5);
  EXPECT_EQ(rms(q.right), 0.0);
}

TYPED_TEST(qvxImpulsePreparationTest, ResamplesTheTrimmedImpulse)
{
  std::vector<double> x(1000, 0.5);
  Prepared<TypeParam> p = prepare<TypeParam>(x, 1, 44100, 48000);
  EXPECT_EQ(p.frames, 1088);
  // Three frames or fewer are not resampled.
  p = prepare<TypeParam>({0.0, 0.5, 0.4, 0.3, 0.0}, 1, 44100, 96000);
  EXPECT_EQ(p.frames, 3);
  // Four frames at a fifth of the rate: nothing left, which partitions as silence.
  p = prepare<TypeParam>({0.5, 0.4, 0.3, 0.2}, 1, 44100, 8820);
  EXPECT_EQ(p.frames, 0);
}

TEST(qvxImpulsePreparation, FlushesBelowNormal)
{
  {
    const Prepared<double> p = prepare<double>({0.5, 5e-306, -0.0, 0.3}, 1, 44100, 44100);
    ASSERT_EQ(p.frames, 4);
    // 5e-306 levelled by about 0.006 lands below 2^-1021 and is flushed; -0 becomes +0.
    EXPECT_EQ(p.left[1], 0.0);
    EXPECT_FALSE(std::signbit(p.left[2]));
  }
  {
    const Prepared<float> p = prepare<float>({0.5, 1e-36, -0.0, 0.3}, 1, 44100, 44100);
    ASSERT_EQ(p.frames, 4);
    EXPECT_EQ(p.left[1], 0.0);
    EXPECT_FALSE(std::signbit(p.left[2]));
  }
}

TYPED_TEST(qvxImpulsePreparationTest, OddInput)
{
  // Values that are not finite count as silence instead of poisoning the level.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Prepared<TypeParam> p = prepare<TypeParam>({0.5, nan, -inf, 0.5}, 1, 44100, 44100);
  ASSERT_EQ(p.frames, 4);
  for (double v : p.left)
    EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(p.left[1], 0.0);
  EXPECT_NEAR(rms(p.left), 0.00173982, 1e-8);

  EXPECT_EQ(prepare<TypeParam>({}, 1, 44100, 48000).frames, 0);
  // Three channels are not split: silence of the given length.
  p = prepare<TypeParam>({0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, 3, 44100, 48000);
  EXPECT_EQ(p.frames, 2);
  EXPECT_EQ(p.left[0], 0.0);
}

TYPED_TEST(qvxImpulsePreparationTest, SamplesNearTheFloatLimitPrepareLikeTheSameShapeAtAnyLevel)
{
  // 94 samples at 11332 Hz, a run of 20 of them at 3.4e38, as a damaged
  // Wave64 file holds them: the resampler's sums would overflow. Each channel is
  // levelled afterwards, so the same shape at an everyday level is the truth
  // to meet, bit for bit, at every convolver rate.
  std::vector<double> shape(94), loud(94);
  for (int i = 0; i < 94; ++i)
  {
    const double sign = i % 2 ? 1.0 : -1.0;
    shape[i] = i >= 30 && i < 50 ? 1.99 : (0.05 + 0.4 * std::fabs(std::sin(0.3 * i))) * sign;
    loud[i] = std::ldexp(shape[i], 127);
  }
  for (float to : {11332.0f, 44100.0f, 48000.0f})
  {
    SCOPED_TRACE(to);
    const Prepared<TypeParam> a = prepare<TypeParam>(loud, 1, 11332, to);
    const Prepared<TypeParam> b = prepare<TypeParam>(shape, 1, 11332, to);
    ASSERT_EQ(a.frames, b.frames);
    ASSERT_GT(a.frames, 0);
    for (int i = 0; i < a.frames; ++i)
    {
      ASSERT_TRUE(std::isfinite(a.left[i])) << i;
      EXPECT_EQ(a.left[i], b.left[i]) << i;
    }
    EXPECT_NEAR(rms(a.left), 0.00173982, 1e-6);
  }
}
