/*
 * Multiplies spectra bin by bin and sums the products, the inner loop of a partitioned
 * convolution. A spectrum of H bins is stored split, H real parts followed by H imaginary parts,
 * so the value at H + k belongs to the one at k. Each public function asks hasAvx2Fma once per
 * call and hands the whole job to an AVX2 kernel or to a baseline one; the Sse2 functions skip the
 * question. The kernels treat bin 0 like the other bins, although the ring functions keep two
 * separate real values there, DC at 0 and Nyquist at H; ringPair therefore writes those two slots
 * itself after its kernel has run.
 */
#include "dsp/convolver/qvxSpectrumMac.h"

#include <immintrin.h>

namespace
{
// The baseline: the fixed inner count lets -O2 vectorise it with SSE2.
template <typename T>
void multiplyAddSse2(T* __restrict acc, const T* __restrict a, const T* __restrict b, int H)
{
  // Works in whole groups of 16 bins, so H must be a multiple of 16: any other H would read and
  // write past the real half, and past the end of the arrays.
  for (int k0 = 0; k0 < H; k0 += 16)
  {
    T* __restrict accRe = acc + k0;
    T* __restrict accIm = acc + H + k0;
    const T* __restrict ar = a + k0;
    const T* __restrict ai = a + H + k0;
    const T* __restrict br = b + k0;
    const T* __restrict bi = b + H + k0;
    for (int k = 0; k < 16; ++k)
    {
      // Complex product by parts: a = 1 + 2i and b = 3 + 4i add 3 - 8 = -5 to the real sum and 4 +
      // 6 = 10 to the imaginary one. The product is formed and rounded first and then added to
      // acc.
      accRe[k] += ar[k] * br[k] - ai[k] * bi[k];
      accIm[k] += ar[k] * bi[k] + ai[k] * br[k];
    }
  }
}

// The same product as multiplyAddSse2, but stored instead of added. What acc held is never read,
// so the first product of a sum needs no cleared buffer.
template <typename T>
void multiplySse2(T* __restrict acc, const T* __restrict a, const T* __restrict b, int H)
{
  for (int k0 = 0; k0 < H; k0 += 16)
  {
    T* __restrict accRe = acc + k0;
    T* __restrict accIm = acc + H + k0;
    const T* __restrict ar = a + k0;
    const T* __restrict ai = a + H + k0;
    const T* __restrict br = b + k0;
    const T* __restrict bi = b + H + k0;
    for (int k = 0; k < 16; ++k)
    {
      accRe[k] = ar[k] * br[k] - ai[k] * bi[k];
      accIm[k] = ar[k] * bi[k] + ai[k] * br[k];
    }
  }
}

// The target attribute lets this function use AVX2 and FMA instructions while the rest of the file
// keeps the baseline, so it may be called only after hasAvx2Fma has said yes. It takes 8 floats at
// a time with unaligned loads and stores; H must be a multiple of 8.
__attribute__((target("avx2,fma"))) void multiplyAvx2(float* __restrict acc, const float* __restrict a,
                                                       const float* __restrict b, int H)
{
  for (int k = 0; k < H; k += 8)
  {
    const __m256 ar = _mm256_loadu_ps(a + k), ai = _mm256_loadu_ps(a + H + k);
    const __m256 br = _mm256_loadu_ps(b + k), bi = _mm256_loadu_ps(b + H + k);
    // fnmadd(x, y, z) is z - x y with a single rounding, so this gives ar br - ai bi with only ar
    // br rounded beforehand. The last bits can therefore differ from multiplySse2.
    _mm256_storeu_ps(acc + k, _mm256_fnmadd_ps(ai, bi, _mm256_mul_ps(ar, br)));
    _mm256_storeu_ps(acc + H + k, _mm256_fmadd_ps(ai, br, _mm256_mul_ps(ar, bi)));
  }
}

// Four doubles fill a register, so here H need only be a multiple of 4.
__attribute__((target("avx2,fma"))) void multiplyAvx2(double* __restrict acc, const double* __restrict a,
                                                       const double* __restrict b, int H)
{
  for (int k = 0; k < H; k += 4)
  {
    const __m256d ar = _mm256_loadu_pd(a + k), ai = _mm256_loadu_pd(a + H + k);
    const __m256d br = _mm256_loadu_pd(b + k), bi = _mm256_loadu_pd(b + H + k);
    _mm256_storeu_pd(acc + k, _mm256_fnmadd_pd(ai, bi, _mm256_mul_pd(ar, br)));
    _mm256_storeu_pd(acc + H + k, _mm256_fmadd_pd(ai, br, _mm256_mul_pd(ar, bi)));
  }
}

__attribute__((target("avx2,fma"))) void multiplyAddAvx2(float* __restrict acc, const float* __restrict a,
                                                          const float* __restrict b, int H)
{
  for (int k = 0; k < H; k += 8)
  {
    const __m256 ar = _mm256_loadu_ps(a + k), ai = _mm256_loadu_ps(a + H + k);
    const __m256 br = _mm256_loadu_ps(b + k), bi = _mm256_loadu_ps(b + H + k);
    // Adds ar br to the old sum first and then subtracts ai bi, each step rounded once. runAvx2
    // and ringPairAvx2 repeat exactly this order to get the same bits; regrouping the operations
    // here would break that match.
    const __m256 re = _mm256_fnmadd_ps(ai, bi, _mm256_fmadd_ps(ar, br, _mm256_loadu_ps(acc + k)));
    const __m256 im = _mm256_fmadd_ps(ai, br, _mm256_fmadd_ps(ar, bi, _mm256_loadu_ps(acc + H + k)));
    _mm256_storeu_ps(acc + k, re);
    _mm256_storeu_ps(acc + H + k, im);
  }
}

__attribute__((target("avx2,fma"))) void multiplyAddAvx2(double* __restrict acc, const double* __restrict a,
                                                          const double* __restrict b, int H)
{
  for (int k = 0; k < H; k += 4)
  {
    const __m256d ar = _mm256_loadu_pd(a + k), ai = _mm256_loadu_pd(a + H + k);
    const __m256d br = _mm256_loadu_pd(b + k), bi = _mm256_loadu_pd(b + H + k);
    const __m256d re = _mm256_fnmadd_pd(ai, bi, _mm256_fmadd_pd(ar, br, _mm256_loadu_pd(acc + k)));
    const __m256d im = _mm256_fmadd_pd(ai, br, _mm256_fmadd_pd(ar, bi, _mm256_loadu_pd(acc + H + k)));
    _mm256_storeu_pd(acc + k, re);
    _mm256_storeu_pd(acc + H + k, im);
  }
}

// The pairs' pass in SSE2 rounding: each bin as multiplyAddSse2 sums it.
template <typename T>
void unpackMultiplyAddPairsSse2(T* __restrict pairs, T* __restrict f, const T* __restrict a,
                                const T* __restrict acc, int H)
{
  // One bin at a time, so this form sets no multiple for H.
  for (int k = 0; k < H; ++k)
  {
    // The interleaved input carries its imaginary parts with the opposite sign, so they are
    // flipped on the way in and again on the way out. With pairs (3, -4), a = 1 + 2i and acc = 10
    // + 20i, f receives 3 + 4i, the sum is 5 + 30i, and pairs becomes (5, -30).
    const T br = pairs[2 * k], bi = -pairs[2 * k + 1];
    f[k] = br;
    f[H + k] = bi;
    const T ar = a[k], ai = a[H + k];
    // Overwrites the pair just read, which is possible because br and bi already hold it. acc is
    // only read here: the sum goes to pairs, not back to acc.
    pairs[2 * k] = acc[k] + (ar * br - ai * bi);
    pairs[2 * k + 1] = -(acc[H + k] + (ar * bi + ai * br));
  }
}

// Four bins of pairs, (r0 i0 r1 i1) (r2 i2 r3 i3), to rows (r0 .. r3) and
// (i0 .. i3) and back; each product rounded as multiplyAddAvx2 rounds it.
__attribute__((target("avx2,fma"))) void unpackMultiplyAddPairsAvx2(double* __restrict pairs, double* __restrict f,
                                                                     const double* __restrict a,
                                                                     const double* __restrict acc, int H)
{
  // Only the sign bit is set in -0.0, so an xor with it negates a value exactly, zeros included,
  // as the unary minus of the SSE2 form does.
  const __m256d sign = _mm256_set1_pd(-0.0);
  for (int k = 0; k < H; k += 4)
  {
    const __m256d lo = _mm256_loadu_pd(pairs + 2 * k), hi = _mm256_loadu_pd(pairs + 2 * k + 4);
    // unpacklo works within each 128-bit half and yields (r0 r2 r1 r3); the permutation swaps the
    // middle two to give (r0 r1 r2 r3). The imaginary parts take the same route through unpackhi.
    const __m256d br = _mm256_permute4x64_pd(_mm256_unpacklo_pd(lo, hi), _MM_SHUFFLE(3, 1, 2, 0));
    const __m256d bi =
      _mm256_xor_pd(sign, _mm256_permute4x64_pd(_mm256_unpackhi_pd(lo, hi), _MM_SHUFFLE(3, 1, 2, 0)));
    _mm256_storeu_pd(f + k, br);
    _mm256_storeu_pd(f + H + k, bi);
    const __m256d ar = _mm256_loadu_pd(a + k), ai = _mm256_loadu_pd(a + H + k);
    const __m256d re = _mm256_fnmadd_pd(ai, bi, _mm256_fmadd_pd(ar, br, _mm256_loadu_pd(acc + k)));
    const __m256d im =
      _mm256_xor_pd(sign, _mm256_fmadd_pd(ai, br, _mm256_fmadd_pd(ar, bi, _mm256_loadu_pd(acc + H + k))));
    // (re0 im0 re2 im2) and (re1 im1 re3 im3), then their halves in order
    const __m256d even = _mm256_unpacklo_pd(re, im), odd = _mm256_unpackhi_pd(re, im);
    // 0x20 joins the low halves into bins 0 and 1, and 0x31 joins the high halves into bins 2 and
    // 3, which restores the interleaved order of the input.
    _mm256_storeu_pd(pairs + 2 * k, _mm256_permute2f128_pd(even, odd, 0x20));
    _mm256_storeu_pd(pairs + 2 * k + 4, _mm256_permute2f128_pd(even, odd, 0x31));
  }
}

// Eight bins of pairs as two registers, in the same steps as for doubles:
// the shuffle leaves (x0 x1 x4 x5 x2 x3 x6 x7), which rows puts in order.
__attribute__((target("avx2,fma"))) inline __m256 rows(__m256 v)
{
  // Moves 64-bit units, that is two floats at once, because the shuffle leaves neighbours together
  // and only the pairs out of place. The casts change the type and not the bits.
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(v), _MM_SHUFFLE(3, 1, 2, 0)));
}

__attribute__((target("avx2,fma"))) void unpackMultiplyAddPairsAvx2(float* __restrict pairs, float* __restrict f,
                                                                     const float* __restrict a,
                                                                     const float* __restrict acc, int H)
{
  const __m256 sign = _mm256_set1_ps(-0.0f);
  for (int k = 0; k < H; k += 8)
  {
    const __m256 lo = _mm256_loadu_ps(pairs + 2 * k), hi = _mm256_loadu_ps(pairs + 2 * k + 8);
    const __m256 br = rows(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256 bi = _mm256_xor_ps(sign, rows(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))));
    _mm256_storeu_ps(f + k, br);
    _mm256_storeu_ps(f + H + k, bi);
    const __m256 ar = _mm256_loadu_ps(a + k), ai = _mm256_loadu_ps(a + H + k);
    const __m256 re = _mm256_fnmadd_ps(ai, bi, _mm256_fmadd_ps(ar, br, _mm256_loadu_ps(acc + k)));
    const __m256 im =
      _mm256_xor_ps(sign, _mm256_fmadd_ps(ai, br, _mm256_fmadd_ps(ar, bi, _mm256_loadu_ps(acc + H + k))));
    // For floats, unpacking leaves bins 0, 1, 4, 5 in low and 2, 3, 6, 7 in high. Joining the low
    // halves gives bins 0 to 3, and joining the high halves gives 4 to 7.
    const __m256 low = _mm256_unpacklo_ps(re, im), high = _mm256_unpackhi_ps(re, im);
    _mm256_storeu_ps(pairs + 2 * k, _mm256_permute2f128_ps(low, high, 0x20));
    _mm256_storeu_ps(pairs + 2 * k + 8, _mm256_permute2f128_ps(low, high, 0x31));
  }
}

// The AVX2 registers of each sample type, for the runs of products below.
template <typename T> struct Avx2;

// Wraps the intrinsics under common names so that one template serves both sample types. fmadd(a,
// b, c) is a b + c and fnmadd(a, b, c) is c - a b. lanes is the step of the loops over bins, so H
// must be a multiple of it.
template <> struct Avx2<float>
{
  using V = __m256;
  static constexpr int lanes = 8;
  __attribute__((target("avx2,fma"))) static V load(const float* p) { return _mm256_loadu_ps(p); }
  __attribute__((target("avx2,fma"))) static void store(float* p, V v) { _mm256_storeu_ps(p, v); }
  __attribute__((target("avx2,fma"))) static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
  __attribute__((target("avx2,fma"))) static V fmadd(V a, V b, V c) { return _mm256_fmadd_ps(a, b, c); }
  __attribute__((target("avx2,fma"))) static V fnmadd(V a, V b, V c) { return _mm256_fnmadd_ps(a, b, c); }
};

template <> struct Avx2<double>
{
  using V = __m256d;
  static constexpr int lanes = 4;
  __attribute__((target("avx2,fma"))) static V load(const double* p) { return _mm256_loadu_pd(p); }
  __attribute__((target("avx2,fma"))) static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
  __attribute__((target("avx2,fma"))) static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
  __attribute__((target("avx2,fma"))) static V fmadd(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
  __attribute__((target("avx2,fma"))) static V fnmadd(V a, V b, V c) { return _mm256_fnmadd_pd(a, b, c); }
};

// K products (1 to 4) into acc, each rounded as multiplyAvx2 (the first when
// Start) or multiplyAddAvx2 rounds it.
template <typename T, int K, bool Start>
__attribute__((target("avx2,fma"))) void runAvx2(T* __restrict acc, const T* __restrict a, long aStride,
                                                  const T* __restrict b, long bStride, int H)
{
  using A = Avx2<T>;
  const T* __restrict ap[K];
  const T* __restrict bp[K];
#pragma GCC unroll 4
  for (int j = 0; j < K; ++j)
  {
    ap[j] = a + j * aStride;
    bp[j] = b + j * bStride;
  }
  // The sums stay in registers across all K products, so acc is loaded at most once and stored
  // once per group of bins, where separate calls would do both for every product.
  for (int k = 0; k < H; k += A::lanes)
  {
    typename A::V re, im;
    {
      const auto ar = A::load(ap[0] + k), ai = A::load(ap[0] + H + k);
      const auto br = A::load(bp[0] + k), bi = A::load(bp[0] + H + k);
      // Start is a template constant, so the choice costs nothing per bin. With Start, acc is not
      // read and may hold anything.
      if (Start)
      {
        re = A::fnmadd(ai, bi, A::mul(ar, br));
        im = A::fmadd(ai, br, A::mul(ar, bi));
      }
      else
      {
        re = A::fnmadd(ai, bi, A::fmadd(ar, br, A::load(acc + k)));
        im = A::fmadd(ai, br, A::fmadd(ar, bi, A::load(acc + H + k)));
      }
    }
#pragma GCC unroll 4
    // The products must be added in rising j: floating-point sums depend on their order, and this
    // one matches K successive single products bit for bit.
    for (int j = 1; j < K; ++j)
    {
      const auto ar = A::load(ap[j] + k), ai = A::load(ap[j] + H + k);
      const auto br = A::load(bp[j] + k), bi = A::load(bp[j] + H + k);
      re = A::fnmadd(ai, bi, A::fmadd(ar, br, re));
      im = A::fmadd(ai, br, A::fmadd(ar, bi, im));
    }
    A::store(acc + k, re);
    A::store(acc + H + k, im);
  }
}

template <typename T>
__attribute__((target("avx2,fma"))) void runAvx2(T* acc, const T* a, long aStride, const T* b, long bStride,
                                                  int count, int H, bool start)
{
  // Splits the run into groups of four and a remainder, and only the first group may start the
  // sum. A count of 6 with start gives a group of 4 that overwrites acc, then a group of 2 that
  // adds to it.
  for (; count >= 4; count -= 4, start = false, a += 4 * aStride, b += 4 * bStride)
  {
    if (start)
      runAvx2<T, 4, true>(acc, a, aStride, b, bStride, H);
    else
      runAvx2<T, 4, false>(acc, a, aStride, b, bStride, H);
  }
  switch (count)
  {
  case 3:
    return start ? runAvx2<T, 3, true>(acc, a, aStride, b, bStride, H)
                 : runAvx2<T, 3, false>(acc, a, aStride, b, bStride, H);
  case 2:
    return start ? runAvx2<T, 2, true>(acc, a, aStride, b, bStride, H)
                 : runAvx2<T, 2, false>(acc, a, aStride, b, bStride, H);
  case 1:
    return start ? runAvx2<T, 1, true>(acc, a, aStride, b, bStride, H)
                 : runAvx2<T, 1, false>(acc, a, aStride, b, bStride, H);
  // Reached when the groups of four used up the count, and also for a count of 0, where acc is
  // left unwritten even if start is set.
  default: return;
  }
}

// K history blocks x_j (1 to 4) into two sums at once: acc takes a_j x_j and
// next a_(j+1) x_j, each rounded as runAvx2 rounds it (the first of each
// sum a product alone when Start). Each x_j is loaded once for both, and
// each a_(j+1) once for next and, one step on, for acc. Without NextLast
// next takes no product of the last x_j.
template <typename T, int K, bool Start, bool NextLast>
__attribute__((target("avx2,fma"))) void ringPairAvx2(T* __restrict acc, T* __restrict next, const T* __restrict a,
                                                       long aStride, const T* const* xp, int H)
{
  using A = Avx2<T>;
  for (int k = 0; k < H; k += A::lanes)
  {
    typename A::V re, im, nextRe, nextIm;
    // When Start is set, the four sums stay unset until the first pass of the loop over j assigns
    // them.
    if (!Start)
    {
      re = A::load(acc + k);
      im = A::load(acc + H + k);
      nextRe = A::load(next + k);
      nextIm = A::load(next + H + k);
    }
    // ar and ai hold a_j on entry to each step and are replaced by a_(j+1) halfway through it,
    // after acc has taken its product and before next takes its own. Swapping those two halves
    // would pair the wrong partitions.
    auto ar = A::load(a + k), ai = A::load(a + H + k);
#pragma GCC unroll 4
    for (int j = 0; j < K; ++j)
    {
      const auto xr = A::load(xp[j] + k), xi = A::load(xp[j] + H + k);
      if (Start && j == 0)
      {
        re = A::fnmadd(ai, xi, A::mul(ar, xr));
        im = A::fmadd(ai, xr, A::mul(ar, xi));
      }
      else
      {
        re = A::fnmadd(ai, xi, A::fmadd(ar, xr, re));
        im = A::fmadd(ai, xr, A::fmadd(ar, xi, im));
      }
      // For the last block of the whole run there is no a_(j+1), so this test also prevents a read
      // past the final partition.
      if (j + 1 < K || NextLast)
      {
        ar = A::load(a + (j + 1) * aStride + k);
        ai = A::load(a + (j + 1) * aStride + H + k);
        if (Start && j == 0)
        {
          nextRe = A::fnmadd(ai, xi, A::mul(ar, xr));
          nextIm = A::fmadd(ai, xr, A::mul(ar, xi));
        }
        else
        {
          nextRe = A::fnmadd(ai, xi, A::fmadd(ar, xr, nextRe));
          nextIm = A::fmadd(ai, xr, A::fmadd(ar, xi, nextIm));
        }
      }
    }
    A::store(acc + k, re);
    A::store(acc + H + k, im);
    // With Start, K = 1 and no NextLast, no product went to next and its registers were never set,
    // so nothing may be stored.
    if (!Start || K > 1 || NextLast)
    {
      A::store(next + k, nextRe);
      A::store(next + H + k, nextIm);
    }
  }
}

template <typename T, int K>
__attribute__((target("avx2,fma"))) void ringPairAvx2(T* acc, T* next, const T* a, long aStride, const T* const* xp,
                                                       int H, bool start, bool nextLast)
{
  // Turns the two run-time flags into template constants once per pass, which keeps their branches
  // out of the loop over bins.
  if (start)
    nextLast ? ringPairAvx2<T, K, true, true>(acc, next, a, aStride, xp, H)
             : ringPairAvx2<T, K, true, false>(acc, next, a, aStride, xp, H);
  else
    nextLast ? ringPairAvx2<T, K, false, true>(acc, next, a, aStride, xp, H)
             : ringPairAvx2<T, K, false, false>(acc, next, a, aStride, xp, H);
}

// Both sums of qvxMultiplyAddRingPair, bins 1 .. H-1, four history blocks
// per pass over the bins.
template <typename T>
__attribute__((target("avx2,fma"))) void ringPairAvx2(T* acc, T* next, const T* a, const T* history, int front, int P,
                                                       int count, int M)
{
  const int H = M / 2;
  // i counts partitions while j walks the ring from front and wraps at P, carrying on from one
  // pass to the next. With P = 8, front = 6 and count = 6, the first pass takes slots 6, 7, 0, 1
  // and the second takes 2, 3. front must lie in 0 .. P-1, or the wrap test can miss.
  for (int i = 0, j = front; i < count; i += 4)
  {
    const int K = count - i < 4 ? count - i : 4;
    const T* xp[4];
    for (int g = 0; g < K; ++g, j = j + 1 == P ? 0 : j + 1)
      xp[g] = history + static_cast<long>(j) * M;
    const T* ai = a + static_cast<long>(i) * M;
    // nextLast holds while a partition follows this group. For a count of 6 it is true in the
    // first pass and false in the second, so next receives 4 + 1 = 5 products, one fewer than acc.
    const bool start = i == 0, nextLast = i + K < count;
    switch (K)
    {
    case 4: ringPairAvx2<T, 4>(acc, next, ai, M, xp, H, start, nextLast); break;
    case 3: ringPairAvx2<T, 3>(acc, next, ai, M, xp, H, start, nextLast); break;
    case 2: ringPairAvx2<T, 2>(acc, next, ai, M, xp, H, start, nextLast); break;
    default: ringPairAvx2<T, 1>(acc, next, ai, M, xp, H, start, nextLast); break;
    }
  }
}

// Both features are required, since the kernels are compiled for the two together and would fault
// on a processor that lacks either.
bool hasAvx2Fma()
{
  // Asked once; the answer cannot change while the program runs.
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  }();
  return has;
}
} // namespace

// An H that is a multiple of 16 suits both paths. acc must not overlap a or b, as __restrict
// promises the compiler. The two paths round differently, so results agree within rounding and not
// bit for bit across processors.
void qvxMultiplyAddBins(float* __restrict acc, const float* __restrict a, const float* __restrict b, int H)
{
  if (hasAvx2Fma())
    multiplyAddAvx2(acc, a, b, H);
  else
    multiplyAddSse2(acc, a, b, H);
}

void qvxMultiplyAddBins(double* __restrict acc, const double* __restrict a, const double* __restrict b, int H)
{
  if (hasAvx2Fma())
    multiplyAddAvx2(acc, a, b, H);
  else
    multiplyAddSse2(acc, a, b, H);
}

// Overwrites acc, unlike qvxMultiplyAddBins.
void qvxMultiplyBins(float* __restrict acc, const float* __restrict a, const float* __restrict b, int H)
{
  if (hasAvx2Fma())
    multiplyAvx2(acc, a, b, H);
  else
    multiplySse2(acc, a, b, H);
}

void qvxMultiplyBins(double* __restrict acc, const double* __restrict a, const double* __restrict b, int H)
{
  if (hasAvx2Fma())
    multiplyAvx2(acc, a, b, H);
  else
    multiplySse2(acc, a, b, H);
}

namespace
{
// One product after the other: the SSE2 form's sums, in the same order.
template <typename T>
void runOneByOne(T* acc, const T* a, long aStride, const T* b, long bStride, int count, int H, bool start)
{
  for (int k = 0; k < count; ++k, a += aStride, b += bStride)
  {
    // Only the first product may overwrite acc; with start unset, it too is added to what acc
    // holds.
    if (k == 0 && start)
      multiplySse2(acc, a, b, H);
    else
      multiplyAddSse2(acc, a, b, H);
  }
}
} // namespace

// Sums count products, where the k-th takes a + k aStride and b + k bStride. Strides count values,
// not bytes. With start the old contents of acc are dropped, but a count of 0 writes nothing on
// either path.
void qvxMultiplyAddRun(float* acc, const float* a, long aStride, const float* b, long bStride, int count, int H,
                       bool start)
{
  if (hasAvx2Fma())
    runAvx2(acc, a, aStride, b, bStride, count, H, start);
  else
    runOneByOne(acc, a, aStride, b, bStride, count, H, start);
}

void qvxMultiplyAddRun(double* acc, const double* a, long aStride, const double* b, long bStride, int count, int H,
                       bool start)
{
  if (hasAvx2Fma())
    runAvx2(acc, a, aStride, b, bStride, count, H, start);
  else
    runOneByOne(acc, a, aStride, b, bStride, count, H, start);
}

// On return f holds the unpacked input spectrum in split form, and pairs holds acc plus a times
// that spectrum, repacked. Bin 0 goes through the same complex product as the others.
void qvxUnpackMultiplyAddPairs(float* __restrict pairs, float* __restrict f, const float* __restrict a,
                               const float* __restrict acc, int H)
{
  if (hasAvx2Fma())
    unpackMultiplyAddPairsAvx2(pairs, f, a, acc, H);
  else
    unpackMultiplyAddPairsSse2(pairs, f, a, acc, H);
}

void qvxUnpackMultiplyAddPairs(double* __restrict pairs, double* __restrict f, const double* __restrict a,
                               const double* __restrict acc, int H)
{
  if (hasAvx2Fma())
    unpackMultiplyAddPairsAvx2(pairs, f, a, acc, H);
  else
    unpackMultiplyAddPairsSse2(pairs, f, a, acc, H);
}

// Runs the baseline kernel whatever the processor offers.
void qvxMultiplyAddBinsSse2(float* __restrict acc, const float* __restrict a, const float* __restrict b, int H)
{
  multiplyAddSse2(acc, a, b, H);
}

void qvxMultiplyAddBinsSse2(double* __restrict acc, const double* __restrict a, const double* __restrict b, int H)
{
  multiplyAddSse2(acc, a, b, H);
}

void qvxUnpackMultiplyAddPairsSse2(float* __restrict pairs, float* __restrict f, const float* __restrict a,
                                   const float* __restrict acc, int H)
{
  unpackMultiplyAddPairsSse2(pairs, f, a, acc, H);
}

void qvxUnpackMultiplyAddPairsSse2(double* __restrict pairs, double* __restrict f, const double* __restrict a,
                                   const double* __restrict acc, int H)
{
  unpackMultiplyAddPairsSse2(pairs, f, a, acc, H);
}

namespace
{
// Makes two sums over one walk of the ring: acc takes partition i times the i-th block from front,
// and next takes partition i + 1 times that same block. Both are started afresh. acc and next must
// not overlap.
template <typename T>
void ringPair(T* acc, T* next, const T* a, const T* history, int front, int P, int count, int M)
{
  // Falls back to two separate ring sums. Starting a one partition later and taking one product
  // fewer gives next the same pairing as the combined pass.
  if (count < 2 || !hasAvx2Fma())
  {
    qvxMultiplyAddRing(acc, a, history, front, P, count, M, true);
    qvxMultiplyAddRing(next, a + M, history, front, P, count - 1, M, true);
    return;
  }
  // DC and Nyquist in the order of i, as qvxMultiplyAddRing sums them.
  const int H = M / 2;
  // DC and Nyquist are both real, so each is multiplied on its own. With 2 and 3 in a against 5
  // and 7 in x the right products are 10 and 21, while the complex product would give -11 and 29.
  T dc = 0, nyquist = 0, nextDc = 0, nextNyquist = 0;
  for (int i = 0, j = front; i < count; ++i, j = j + 1 == P ? 0 : j + 1)
  {
    const T* x = history + static_cast<long>(j) * M;
    dc += a[static_cast<long>(i) * M] * x[0];
    nyquist += a[static_cast<long>(i) * M + H] * x[H];
    if (i + 1 < count)
    {
      nextDc += a[static_cast<long>(i + 1) * M] * x[0];
      nextNyquist += a[static_cast<long>(i + 1) * M + H] * x[H];
    }
  }
  // The kernel also writes slots 0 and H, with the mixed values of a complex product. The four
  // stores after it replace them, so they must stay after this call.
  ringPairAvx2(acc, next, a, history, front, P, count, M);
  acc[0] = dc;
  acc[H] = nyquist;
  next[0] = nextDc;
  next[H] = nextNyquist;
}
} // namespace

void qvxMultiplyAddRingPair(float* acc, float* next, const float* a, const float* history, int front, int P, int count,
                            int M)
{
  ringPair(acc, next, a, history, front, P, count, M);
}

void qvxMultiplyAddRingPair(double* acc, double* next, const double* a, const double* history, int front, int P,
                            int count, int M)
{
  ringPair(acc, next, a, history, front, P, count, M);
}
