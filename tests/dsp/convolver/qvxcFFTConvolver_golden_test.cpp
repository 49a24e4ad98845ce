// The convolver's block path against its output as first built, stored in
// qvxcFFTConvolver_golden_data.inc: a decaying noise impulse of 0.25 s at
// 48 kHz, two channels of noise in host blocks of changing length, N = 256
// and N = 1024. Every 64th sample past the latency is kept.
#include "dsp/convolver/qvxcFFTConvolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/support/qvxGolden.h"

namespace
{
constexpr int kLength = 12288;
// A multiple of kKeep, N = 256 or 1024 is itself the first index kept, leaving 188 or 176 values
// per channel.
constexpr int kKeep = 64;

#include "tests/dsp/convolver/qvxcFFTConvolver_golden_data.inc"

template <typename T, int Q, int log2N>
std::vector<double> render()
{
  constexpr int N = 1 << log2N;
  const int impulseLength = 12000;
  qvxGolden::Noise noise(41);
  std::vector<T> left(static_cast<size_t>(impulseLength)), right(static_cast<size_t>(impulseLength));
  for (int t = 0; t < impulseLength; ++t)
  {
    // Both channels draw from one generator in turn, so swapping or splitting these draws changes
    // both impulses and no longer matches the stored data.
    left[size_t(t)] = T(noise.next() * std::exp(-5.0 * t / impulseLength));
    right[size_t(t)] = T(noise.next() * std::exp(-3.0 * t / impulseLength));
  }
  qvxcFFTConvolver<T, Q, log2N, N> conv;
  conv.partitionImpulse(left.data(), right.data(), impulseLength, 48000.0f);

  const std::vector<double> x[2] = {qvxGolden::testSignal(kLength, 13, 0.7), qvxGolden::testSignal(kLength, 19, 0.4)};
  std::vector<double> out[2];
  // One cycle is 1835 samples, so blocks start at shifting offsets within N; the last block is cut
  // from 1000 to 446 to end at kLength.
  const int lengths[] = {256, 1, 511, 64, 1000, 3};
  int done = 0;
  for (int b = 0; done < kLength; ++b)
  {
    const int n = std::min(lengths[b % 6], kLength - done);
    for (int c = 0; c < 2; ++c)
    {
      std::vector<T> block(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i)
        block[size_t(i)] = T(x[c][size_t(done + i)]);
      // The block is overwritten in place, and both channels get the same span before done
      // advances.
      conv.convolveBlock(block.data(), n, c, 2);
      for (int i = 0; i < n; ++i)
        if ((done + i) % kKeep == 0 && done + i >= N)
          out[c].push_back(double(block[size_t(i)]));
    }
    done += n;
  }
  // Channel 1 follows channel 0 in one list, the order the stored arrays must have.
  out[0].insert(out[0].end(), out[1].begin(), out[1].end());
  return out[0];
}

// M is deduced from the array, as render returns 376 values for N = 256 but 352 for N = 1024.
template <typename T, int Q, int log2N, size_t M>
void compare(const double (&golden)[M], const char* name)
{
  const std::vector<double> got = render<T, Q, log2N>();
  const std::vector<double> want(golden, golden + M);
  EXPECT_LE(qvxGolden::relativeRms(got, want), qvxGolden::tolerance<T>()) << name;
}
} // namespace

TEST(FFTConvolverGolden, BlockPathKeepsItsOutputInBothEngines)
{
  // The third argument is log2 N: 8 gives 256, 10 gives 1024.
  compare<float, 0, 8>(kFloat256, "kFloat256");
  compare<float, 0, 10>(kFloat1024, "kFloat1024");
  compare<double, 1, 8>(kDouble256, "kDouble256");
  compare<double, 1, 10>(kDouble1024, "kDouble1024");
}
