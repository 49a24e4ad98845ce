// The spectrum multiply-add, in the form the processor picks and in the SSE2
// form, against complex products written with std::complex.
#include "dsp/convolver/qvxSpectrumMac.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>
#include <vector>

#include "tests/support/qvxGolden.h"

namespace
{
template <typename T>
void check(void (*mac)(T*, const T*, const T*, int), const char* name)
{
  for (int H : {16, 64, 2048})
  {
    qvxGolden::Noise noise(static_cast<uint32_t>(H));
    std::vector<T> acc(size_t(2 * H)), a(size_t(2 * H)), b(size_t(2 * H));
    for (int k = 0; k < 2 * H; ++k)
    {
      acc[size_t(k)] = T(noise.next());
      a[size_t(k)] = T(noise.next());
      b[size_t(k)] = T(noise.next());
    }
    std::vector<double> want(acc.begin(), acc.end());
    // Packed rows hold -Im: the product's -Im row is ar bi + ai br as well.
    for (int k = 1; k < H; ++k)
    {
      const std::complex<double> p = std::complex<double>(a[size_t(k)], -double(a[size_t(H + k)])) *
                                     std::complex<double>(b[size_t(k)], -double(b[size_t(H + k)]));
      want[size_t(k)] += p.real();
      want[size_t(H + k)] -= p.imag();
    }
    mac(acc.data(), a.data(), b.data(), H);
    // Bin 0 pairs DC with Nyquist: callers keep it apart, so it is not checked.
    acc[0] = T(want[0]);
    acc[size_t(H)] = T(want[size_t(H)]);
    EXPECT_LE(qvxGolden::relativeRms(acc, want), 4 * std::numeric_limits<T>::epsilon()) << name << " H " << H;
  }
}
} // namespace

TEST(SpectrumMac, BothFormsFormComplexProducts)
{
  check<float>(qvxMultiplyAddBins, "picked, float");
  check<float>(qvxMultiplyAddBinsSse2, "sse2, float");
  check<double>(qvxMultiplyAddBins, "picked, double");
  check<double>(qvxMultiplyAddBinsSse2, "sse2, double");
}

// The first term of a sum: the same bins as a multiply-add on zeros, bit for
// bit (so a sum begun with it rounds as one begun on a cleared acc).
TEST(SpectrumMac, MultiplyIsTheMultiplyAddOnZeros)
{
  const int H = 64;
  qvxGolden::Noise noise(7);
  std::vector<float> a(2 * H), b(2 * H), added(2 * H, 0.0f), multiplied(2 * H, 99.0f);
  for (int k = 0; k < 2 * H; ++k)
  {
    a[size_t(k)] = float(noise.next());
    b[size_t(k)] = float(noise.next());
  }
  qvxMultiplyAddBins(added.data(), a.data(), b.data(), H);
  qvxMultiplyBins(multiplied.data(), a.data(), b.data(), H);
  EXPECT_EQ(multiplied, added);
  std::vector<double> ad(a.begin(), a.end()), bd(b.begin(), b.end()), addedD(2 * H, 0.0), multipliedD(2 * H, 99.0);
  qvxMultiplyAddBins(addedD.data(), ad.data(), bd.data(), H);
  qvxMultiplyBins(multipliedD.data(), ad.data(), bd.data(), H);
  EXPECT_EQ(multipliedD, addedD);
}
