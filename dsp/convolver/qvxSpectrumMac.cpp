#include "dsp/convolver/qvxSpectrumMac.h"

#include <immintrin.h>

namespace
{
// The baseline: the fixed inner count lets -O2 vectorise it with SSE2.
template <typename T>
void multiplyAddSse2(T* __restrict acc, const T* __restrict a, const T* __restrict b, int H)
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
      accRe[k] += ar[k] * br[k] - ai[k] * bi[k];
      accIm[k] += ar[k] * bi[k] + ai[k] * br[k];
    }
  }
}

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

__attribute__((target("avx2,fma"))) void multiplyAvx2(float* __restrict acc, const float* __restrict a,
                                                       const float* __restrict b, int H)
{
  for (int k = 0; k < H; k += 8)
  {
    const __m256 ar = _mm256_loadu_ps(a + k), ai = _mm256_loadu_ps(a + H + k);
    const __m256 br = _mm256_loadu_ps(b + k), bi = _mm256_loadu_ps(b + H + k);
    _mm256_storeu_ps(acc + k, _mm256_fnmadd_ps(ai, bi, _mm256_mul_ps(ar, br)));
    _mm256_storeu_ps(acc + H + k, _mm256_fmadd_ps(ai, br, _mm256_mul_ps(ar, bi)));
  }
}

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

void qvxMultiplyAddBinsSse2(float* __restrict acc, const float* __restrict a, const float* __restrict b, int H)
{
  multiplyAddSse2(acc, a, b, H);
}

void qvxMultiplyAddBinsSse2(double* __restrict acc, const double* __restrict a, const double* __restrict b, int H)
{
  multiplyAddSse2(acc, a, b, H);
}
