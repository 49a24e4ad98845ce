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

// A run of products gives every bin as one call per product does, bit for
// bit and in either form the processor may pick: from one product to runs
// past the four held in registers at once, begun on the sum or on nothing,
// with the two sides' strides apart.
TEST(SpectrumMac, RunOfProductsIsOneCallPerProduct)
{
  const int H = 48, aStride = 2 * H, bStride = 2 * H + 16;
  const auto check = [&](auto zero) {
    using T = decltype(zero);
    qvxGolden::Noise noise(11);
    std::vector<T> a(size_t(9 * aStride)), b(size_t(9 * bStride)), start(size_t(2 * H));
    for (T& v : a)
      v = T(noise.next());
    for (T& v : b)
      v = T(noise.next());
    for (T& v : start)
      v = T(noise.next());
    for (int count = 1; count <= 9; ++count)
      for (bool begin : {true, false})
      {
        std::vector<T> want = start, got = start;
        for (int k = 0; k < count; ++k)
        {
          if (k == 0 && begin)
            qvxMultiplyBins(want.data(), a.data(), b.data(), H);
          else
            qvxMultiplyAddBins(want.data(), a.data() + k * aStride, b.data() + k * bStride, H);
        }
        qvxMultiplyAddRun(got.data(), a.data(), aStride, b.data(), bStride, count, H, begin);
        for (int k = 1; k < H; ++k)
        {
          ASSERT_EQ(got[size_t(k)], want[size_t(k)]) << count << (begin ? " begun" : " added") << " bin " << k;
          ASSERT_EQ(got[size_t(H + k)], want[size_t(H + k)]) << count << (begin ? " begun" : " added") << " bin " << k;
        }
      }
  };
  check(0.0f);
  check(0.0);
}

// A partitioned sum over the history ring, against complex products summed
// in double: every bin right, DC and Nyquist included, wherever the ring's
// stretch begins, wrapping or not, begun on the sum or on nothing.
TEST(SpectrumMac, RingSumFormsThePartitionedSum)
{
  const int H = 32, M = 2 * H, P = 5;
  qvxGolden::Noise noise(13);
  std::vector<double> a(size_t(P * M)), history(size_t(P * M)), start(static_cast<size_t>(M));
  for (double& v : a)
    v = noise.next();
  for (double& v : history)
    v = noise.next();
  for (double& v : start)
    v = noise.next();
  const struct
  {
    int front, count;
  } cases[] = {{0, 5}, {3, 5}, {4, 2}, {2, 3}, {1, 1}, {4, 1}};
  for (const auto& c : cases)
    for (bool begin : {true, false})
    {
      std::vector<double> want = begin ? std::vector<double>(size_t(M), 0.0) : start;
      for (int i = 0; i < c.count; ++i)
      {
        const double* ai = a.data() + i * M;
        const double* x = history.data() + ((c.front + i) % P) * M;
        want[0] += ai[0] * x[0];
        want[size_t(H)] += ai[H] * x[H];
        for (int k = 1; k < H; ++k)
        {
          const std::complex<double> p = std::complex<double>(ai[k], -ai[H + k]) * std::complex<double>(x[k], -x[H + k]);
          want[size_t(k)] += p.real();
          want[size_t(H + k)] -= p.imag();
        }
      }
      std::vector<double> got = start;
      qvxMultiplyAddRing(got.data(), a.data(), history.data(), c.front, P, c.count, M, begin);
      EXPECT_LE(qvxGolden::relativeRms(got, want), 8 * std::numeric_limits<double>::epsilon())
        << "front " << c.front << " count " << c.count << (begin ? " begun" : " added");
      EXPECT_NEAR(got[0], want[0], 1e-14) << "DC, front " << c.front << " count " << c.count;
      EXPECT_NEAR(got[size_t(H)], want[size_t(H)], 1e-14) << "Nyquist, front " << c.front << " count " << c.count;
    }
}

// The pass between the transforms is the three passes it replaces, bit for
// bit in each form: the pairs unpacked to the packed rows (-Im stored), the
// multiply-add of the same form, and the sum packed back to pairs.
TEST(SpectrumMac, PairsPassIsUnpackMultiplyAddPack)
{
  const auto check = [](auto zero, auto pass, auto mac, const char* name) {
    using T = decltype(zero);
    for (int H : {16, 48, 768})
    {
      qvxGolden::Noise noise(static_cast<uint32_t>(H) + 3);
      std::vector<T> pairs(size_t(2 * H + 2)), a(size_t(2 * H)), acc(size_t(2 * H));
      for (T& v : pairs)
        v = T(noise.next());
      for (T& v : a)
        v = T(noise.next());
      for (T& v : acc)
        v = T(noise.next());
      std::vector<T> unpacked(size_t(2 * H)), wantPairs = pairs;
      for (int k = 0; k < H; ++k)
      {
        unpacked[size_t(k)] = pairs[size_t(2 * k)];
        unpacked[size_t(H + k)] = -pairs[size_t(2 * k + 1)];
      }
      std::vector<T> sum = acc;
      mac(sum.data(), a.data(), unpacked.data(), H);
      for (int k = 0; k < H; ++k)
      {
        wantPairs[size_t(2 * k)] = sum[size_t(k)];
        wantPairs[size_t(2 * k + 1)] = -sum[size_t(H + k)];
      }
      std::vector<T> gotPairs = pairs, got(size_t(2 * H), T(99));
      pass(gotPairs.data(), got.data(), a.data(), acc.data(), H);
      // Bin 0 (DC with Nyquist) is the caller's; past the bins nothing moves.
      for (int k = 1; k < H; ++k)
      {
        ASSERT_EQ(got[size_t(k)], unpacked[size_t(k)]) << name << " H " << H << " bin " << k;
        ASSERT_EQ(got[size_t(H + k)], unpacked[size_t(H + k)]) << name << " H " << H << " bin " << k;
        ASSERT_EQ(gotPairs[size_t(2 * k)], wantPairs[size_t(2 * k)]) << name << " H " << H << " bin " << k;
        ASSERT_EQ(gotPairs[size_t(2 * k + 1)], wantPairs[size_t(2 * k + 1)]) << name << " H " << H << " bin " << k;
      }
      EXPECT_EQ(gotPairs[size_t(2 * H)], pairs[size_t(2 * H)]) << name << " H " << H;
      EXPECT_EQ(gotPairs[size_t(2 * H + 1)], pairs[size_t(2 * H + 1)]) << name << " H " << H;
    }
  };
  using F = float;
  using D = double;
  check(F(0), [](F* p, F* f, const F* a, const F* c, int H) { qvxUnpackMultiplyAddPairs(p, f, a, c, H); },
        [](F* s, const F* a, const F* b, int H) { qvxMultiplyAddBins(s, a, b, H); }, "picked, float");
  check(F(0), [](F* p, F* f, const F* a, const F* c, int H) { qvxUnpackMultiplyAddPairsSse2(p, f, a, c, H); },
        [](F* s, const F* a, const F* b, int H) { qvxMultiplyAddBinsSse2(s, a, b, H); }, "sse2, float");
  check(D(0), [](D* p, D* f, const D* a, const D* c, int H) { qvxUnpackMultiplyAddPairs(p, f, a, c, H); },
        [](D* s, const D* a, const D* b, int H) { qvxMultiplyAddBins(s, a, b, H); }, "picked, double");
  check(D(0), [](D* p, D* f, const D* a, const D* c, int H) { qvxUnpackMultiplyAddPairsSse2(p, f, a, c, H); },
        [](D* s, const D* a, const D* b, int H) { qvxMultiplyAddBinsSse2(s, a, b, H); }, "sse2, double");
}

// The two sums in one pass are the two ring sums, bit for bit: acc with the
// partitions from a, next with those from a + M and one history block
// fewer, wherever the stretch begins, wrapping or not, from the shortest
// stretch to runs past the four held at once.
TEST(SpectrumMac, RingPairIsTwoRingSums)
{
  const auto check = [](auto zero) {
    using T = decltype(zero);
    const int H = 48, M = 2 * H, P = 11;
    qvxGolden::Noise noise(17);
    std::vector<T> a(size_t((P + 1) * M)), history(size_t(P * M));
    for (T& v : a)
      v = T(noise.next());
    for (T& v : history)
      v = T(noise.next());
    const struct
    {
      int front, count;
    } cases[] = {{0, 1}, {3, 2}, {10, 2}, {0, 5}, {7, 6}, {2, 9}, {9, 11}, {0, 11}};
    for (const auto& c : cases)
    {
      std::vector<T> wantAcc(size_t(M), T(7)), wantNext(size_t(M), T(7));
      qvxMultiplyAddRing(wantAcc.data(), a.data(), history.data(), c.front, P, c.count, M, true);
      qvxMultiplyAddRing(wantNext.data(), a.data() + M, history.data(), c.front, P, c.count - 1, M, true);
      std::vector<T> acc(size_t(M), T(7)), next(size_t(M), T(7));
      qvxMultiplyAddRingPair(acc.data(), next.data(), a.data(), history.data(), c.front, P, c.count, M);
      EXPECT_EQ(acc, wantAcc) << sizeof(T) << " front " << c.front << " count " << c.count;
      EXPECT_EQ(next, wantNext) << sizeof(T) << " front " << c.front << " count " << c.count;
    }
  };
  check(0.0f);
  check(0.0);
}
