/*
 * Computes the sum of a[i] * b[i] over n values, in float or double. Each public call picks an AVX
 * or an SSE2 loop by a processor check that runs once and is then remembered. Both loops gather
 * products in four vector registers, fold these into one number and add the leftover elements one
 * by one. The arrays are only read, and n of 0 or less gives 0.
 */
#include "dsp/convolver/qvxDot.h"

#include <immintrin.h>

namespace
{

// SSE2 is part of x86_64 itself.
float dotSse(const float* a, const float* b, int n)
{
  // Four separate sums let additions overlap: with a single one, each addition would have to wait
  // for the result of the one before.
  __m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps(), s2 = _mm_setzero_ps(), s3 = _mm_setzero_ps();
  int i = 0;
  // The test keeps every load inside the arrays: n = 37 takes two rounds up to i = 32 and leaves 5
  // elements to the scalar loop.
  for (; i + 16 <= n; i += 16)
  {
    // Unaligned loads, so a and b may start at any element.
    s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
    s1 = _mm_add_ps(s1, _mm_mul_ps(_mm_loadu_ps(a + i + 4), _mm_loadu_ps(b + i + 4)));
    s2 = _mm_add_ps(s2, _mm_mul_ps(_mm_loadu_ps(a + i + 8), _mm_loadu_ps(b + i + 8)));
    s3 = _mm_add_ps(s3, _mm_mul_ps(_mm_loadu_ps(a + i + 12), _mm_loadu_ps(b + i + 12)));
  }
  // _mm_store_ps faults on an address that is not a multiple of 16, hence the alignas.
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, _mm_add_ps(_mm_add_ps(s0, s1), _mm_add_ps(s2, s3)));
  float s = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
  for (; i < n; ++i)
    s += a[i] * b[i];
  return s;
}

double dotSse(const double* a, const double* b, int n)
{
  __m128d s0 = _mm_setzero_pd(), s1 = _mm_setzero_pd(), s2 = _mm_setzero_pd(), s3 = _mm_setzero_pd();
  int i = 0;
  // Two doubles fit a register, so a round takes 8: n = 21 runs two and leaves 5.
  for (; i + 8 <= n; i += 8)
  {
    s0 = _mm_add_pd(s0, _mm_mul_pd(_mm_loadu_pd(a + i), _mm_loadu_pd(b + i)));
    s1 = _mm_add_pd(s1, _mm_mul_pd(_mm_loadu_pd(a + i + 2), _mm_loadu_pd(b + i + 2)));
    s2 = _mm_add_pd(s2, _mm_mul_pd(_mm_loadu_pd(a + i + 4), _mm_loadu_pd(b + i + 4)));
    s3 = _mm_add_pd(s3, _mm_mul_pd(_mm_loadu_pd(a + i + 6), _mm_loadu_pd(b + i + 6)));
  }
  alignas(16) double lanes[2];
  _mm_store_pd(lanes, _mm_add_pd(_mm_add_pd(s0, s1), _mm_add_pd(s2, s3)));
  double s = lanes[0] + lanes[1];
  for (; i < n; ++i)
    s += a[i] * b[i];
  return s;
}

// Multiply and add stay separate instructions (no FMA), as everywhere else in
// the build, so the engines round alike on every processor.
__attribute__((target("avx"))) float dotAvx(const float* a, const float* b, int n)
{
  __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps(), s2 = _mm256_setzero_ps(), s3 = _mm256_setzero_ps();
  int i = 0;
  for (; i + 32 <= n; i += 32)
  {
    s0 = _mm256_add_ps(s0, _mm256_mul_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i)));
    s1 = _mm256_add_ps(s1, _mm256_mul_ps(_mm256_loadu_ps(a + i + 8), _mm256_loadu_ps(b + i + 8)));
    s2 = _mm256_add_ps(s2, _mm256_mul_ps(_mm256_loadu_ps(a + i + 16), _mm256_loadu_ps(b + i + 16)));
    s3 = _mm256_add_ps(s3, _mm256_mul_ps(_mm256_loadu_ps(a + i + 24), _mm256_loadu_ps(b + i + 24)));
  }
  const __m256 s = _mm256_add_ps(_mm256_add_ps(s0, s1), _mm256_add_ps(s2, s3));
  // Adds the upper four lanes to the lower four, so the eight partial sums end as in the SSE2
  // version.
  const __m128 h = _mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1));
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, h);
  float r = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
  for (; i < n; ++i)
    r += a[i] * b[i];
  return r;
}

__attribute__((target("avx"))) double dotAvx(const double* a, const double* b, int n)
{
  __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(), s2 = _mm256_setzero_pd(), s3 = _mm256_setzero_pd();
  int i = 0;
  for (; i + 16 <= n; i += 16)
  {
    s0 = _mm256_add_pd(s0, _mm256_mul_pd(_mm256_loadu_pd(a + i), _mm256_loadu_pd(b + i)));
    s1 = _mm256_add_pd(s1, _mm256_mul_pd(_mm256_loadu_pd(a + i + 4), _mm256_loadu_pd(b + i + 4)));
    s2 = _mm256_add_pd(s2, _mm256_mul_pd(_mm256_loadu_pd(a + i + 8), _mm256_loadu_pd(b + i + 8)));
    s3 = _mm256_add_pd(s3, _mm256_mul_pd(_mm256_loadu_pd(a + i + 12), _mm256_loadu_pd(b + i + 12)));
  }
  const __m256d s = _mm256_add_pd(_mm256_add_pd(s0, s1), _mm256_add_pd(s2, s3));
  const __m128d h = _mm_add_pd(_mm256_castpd256_pd128(s), _mm256_extractf128_pd(s, 1));
  alignas(16) double lanes[2];
  _mm_store_pd(lanes, h);
  double r = lanes[0] + lanes[1];
  for (; i < n; ++i)
    r += a[i] * b[i];
  return r;
}

bool haveAvx()
{
  // Asked once; the answer cannot change while the program runs.
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
  }();
  return has;
}

} // namespace

float qvxDot(const float* a, const float* b, int n)
{
  // The check must come first: dotAvx on a processor without AVX would stop at an illegal
  // instruction.
  return haveAvx() ? dotAvx(a, b, n) : dotSse(a, b, n);
}

double qvxDot(const double* a, const double* b, int n)
{
  return haveAvx() ? dotAvx(a, b, n) : dotSse(a, b, n);
}
