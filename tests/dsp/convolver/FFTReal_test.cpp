// FFTReal against a plain DFT: packed layout, sign of the imaginary parts,
// no scaling in either direction.

#include "dsp/convolver/FFTReal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <cstring>
#include <vector>

#include "base/core/qvxWideIsa.h"

namespace
{
constexpr double kTwoPi = 6.283185307179586476925286766559;

// Bins to check: all of them for small N, a spread including the edges above.
std::vector<int> binsToCheck(int n)
{
  std::vector<int> bins;
  const int half = n / 2;
  const int step = n <= 2048 ? 1 : half / 256 + 1;
  for (int k = 0; k <= half; k += step)
    bins.push_back(k);
  for (int k : {1, 2, 3, half - 2, half - 1, half})
    bins.push_back(k);
  return bins;
}

template <typename T>
void checkForward(int n, double tolerance)
{
  std::mt19937 rng(n);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<T> x(n);
  for (T& v : x)
    v = T(dist(rng));
  std::vector<double> cosTable(n), sinTable(n);
  for (int i = 0; i < n; ++i)
  {
    cosTable[i] = std::cos(kTwoPi * i / n);
    sinTable[i] = std::sin(kTwoPi * i / n);
  }

  FFTReal<T> fft(n);
  std::vector<T> f(n);
  fft.forward(x.data(), f.data());

  double energy = 0;
  for (T v : x)
    energy += double(v) * double(v);
  const double scale = std::sqrt(energy);   // the size of a bin of a noise signal

  const int half = n / 2;
  double worst = 0;
  for (int k : binsToCheck(n))
  {
    double re = 0, im = 0;
    for (int t = 0; t < n; ++t)
    {
      const int idx = static_cast<int>((static_cast<long long>(k) * t) % n);
      re += double(x[t]) * cosTable[idx];
      im -= double(x[t]) * sinTable[idx];   // e^(-i w k t)
    }
    worst = std::max(worst, std::abs(double(f[k]) - re));
    if (k > 0 && k < half)
      worst = std::max(worst, std::abs(double(f[half + k]) + im));   // holds -Im
    else
      EXPECT_NEAR(im, 0.0, 1e-9 * scale);
  }
  EXPECT_LT(worst, tolerance * scale) << "N = " << n;
}

template <typename T>
void checkInverse(int n, double tolerance)
{
  std::mt19937 rng(n + 1);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<T> f(n);
  for (T& v : f)
    v = T(dist(rng));

  FFTReal<T> fft(n);
  std::vector<T> x(n);
  fft.inverse(f.data(), x.data());

  // x[t] = X0 + (-1)^t X(N/2) + 2 sum_k (Re X_k cos - Im X_k sin), Im X_k = -f[N/2 + k].
  const int half = n / 2;
  double worst = 0;
  for (int t : binsToCheck(n))
  {
    double sum = double(f[0]) + ((t & 1) ? -1.0 : 1.0) * double(f[half]);
    for (int k = 1; k < half; ++k)
    {
      const double w = kTwoPi * static_cast<double>((static_cast<long long>(k) * t) % n) / n;
      sum += 2.0 * (double(f[k]) * std::cos(w) + double(f[half + k]) * std::sin(w));
    }
    worst = std::max(worst, std::abs(double(x[t]) - sum));
  }
  EXPECT_LT(worst, tolerance * std::sqrt(double(n))) << "N = " << n;

  // Round trip in place: inverse(forward(x)) == N x.
  std::vector<T> y = x;
  fft.forward(y.data(), y.data());
  fft.inverse(y.data(), y.data());
  double roundTrip = 0;
  for (int t = 0; t < n; ++t)
    roundTrip = std::max(roundTrip, std::abs(double(y[t]) - double(n) * double(x[t])));
  EXPECT_LT(roundTrip, tolerance * n * std::sqrt(double(n)));
}

class FFTRealSizes : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P(FFTRealSizes, ForwardMatchesDftDouble) { checkForward<double>(GetParam(), 1e-13); }
TEST_P(FFTRealSizes, ForwardMatchesDftFloat) { checkForward<float>(GetParam(), 2e-6); }
TEST_P(FFTRealSizes, InverseMatchesDftDouble) { checkInverse<double>(GetParam(), 1e-13); }
TEST_P(FFTRealSizes, InverseMatchesDftFloat) { checkInverse<float>(GetParam(), 2e-6); }

INSTANTIATE_TEST_SUITE_P(AllLengths, FFTRealSizes, ::testing::Values(128, 256, 512, 1024, 2048, 4096, 8192, 16384));

TEST(FFTReal, CosineLandsInItsBinWithTheRightSign)
{
  // x[t] = sin(2 pi 3 t / N): X[3] = -i N/2, so the packed value N/2 + 3 holds +N/2.
  const int n = 128;
  FFTReal<double> fft(n);
  std::vector<double> x(n), f(n);
  for (int t = 0; t < n; ++t)
    x[t] = std::sin(kTwoPi * 3 * t / n);
  fft.forward(x.data(), f.data());
  for (int j = 0; j < n; ++j)
    EXPECT_NEAR(f[j], j == n / 2 + 3 ? n / 2.0 : 0.0, 1e-10) << "value " << j;
}

// The packed layout comes from FFTW's pairs by moves and sign flips alone,
// two bins a step in the baseline build and four in the wide one: both give
// the same values to the bit, forward and back, at powers of two and at
// three times them.
TEST(FFTReal, PackedLayoutIsTheSameInBothBuilds)
{
  for (int n : {128, 384, 1024, 1536, 4096})
  {
    std::mt19937 rng(n + 7);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(n);
    for (double& v : x)
      v = dist(rng);
    FFTReal<double> fft(n);
    std::vector<double> f[2], y[2];
    for (int wide = 0; wide < 2; ++wide)
    {
      const bool before = qvxSetWideIsa(wide != 0);
      f[wide].resize(n);
      y[wide].resize(n);
      fft.forward(x.data(), f[wide].data());
      fft.inverse(f[wide].data(), y[wide].data());
      qvxSetWideIsa(before);
    }
    EXPECT_EQ(std::memcmp(f[0].data(), f[1].data(), sizeof(double) * size_t(n)), 0) << "forward, N = " << n;
    EXPECT_EQ(std::memcmp(y[0].data(), y[1].data(), sizeof(double) * size_t(n)), 0) << "inverse, N = " << n;
  }
}
