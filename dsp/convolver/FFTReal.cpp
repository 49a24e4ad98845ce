#include "dsp/convolver/FFTReal.h"

#include <fftw3.h>
#include <immintrin.h>

#include <mutex>
#include <new>

#include "base/core/qvxWideIsa.h"

namespace
{
// FFTW's planner keeps global state: plan creation and destruction must not
// run on two threads at once (two engines may prepare modules in parallel).
std::mutex& plannerLock()
{
  static std::mutex lock;
  return lock;
}

// The same calls under the names of each precision.
template <typename T> struct FftwApi;

template <> struct FftwApi<double>
{
  using Plan = fftw_plan;
  using Complex = fftw_complex;
  static void* alloc(std::size_t n) { return fftw_malloc(n); }
  static void release(void* p) { fftw_free(p); }
  static Plan r2c(int n, double* in, Complex* out) { return fftw_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE); }
  static Plan c2r(int n, Complex* in, double* out) { return fftw_plan_dft_c2r_1d(n, in, out, FFTW_ESTIMATE); }
  static void execute(Plan p) { fftw_execute(p); }
  static void forward(Plan p, double* in, Complex* out) { fftw_execute_dft_r2c(p, in, out); }
  static void inverse(Plan p, Complex* in, double* out) { fftw_execute_dft_c2r(p, in, out); }
  static int alignment(const double* p) { return fftw_alignment_of(const_cast<double*>(p)); }
  static void destroy(Plan p) { fftw_destroy_plan(p); }
};

template <> struct FftwApi<float>
{
  using Plan = fftwf_plan;
  using Complex = fftwf_complex;
  static void* alloc(std::size_t n) { return fftwf_malloc(n); }
  static void release(void* p) { fftwf_free(p); }
  static Plan r2c(int n, float* in, Complex* out) { return fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE); }
  static Plan c2r(int n, Complex* in, float* out) { return fftwf_plan_dft_c2r_1d(n, in, out, FFTW_ESTIMATE); }
  static void execute(Plan p) { fftwf_execute(p); }
  static void forward(Plan p, float* in, Complex* out) { fftwf_execute_dft_r2c(p, in, out); }
  static void inverse(Plan p, Complex* in, float* out) { fftwf_execute_dft_c2r(p, in, out); }
  static int alignment(const float* p) { return fftwf_alignment_of(const_cast<float*>(p)); }
  static void destroy(Plan p) { fftwf_destroy_plan(p); }
};

// Between FFTW's (re, im) pairs and the packed rows: f[k] = re k and
// f[half + k] = -im k for k = 0 .. half - 1, and back. Pure moves and sign
// flips, four bins at a time; a length below 8 goes bin by bin.
template <typename T>
void unpackFrom(const T* c, T* f, int from, int half)
{
  for (int k = from; k < half; ++k)
  {
    f[k] = c[2 * k];
    f[half + k] = -c[2 * k + 1];
  }
}

template <typename T>
void packFrom(const T* f, T* c, int from, int half)
{
  for (int k = from; k < half; ++k)
  {
    c[2 * k] = f[k];
    c[2 * k + 1] = -f[half + k];
  }
}

void unpack(const float* __restrict c, float* __restrict f, int half)
{
  const __m128 sign = _mm_set1_ps(-0.0f);
  int k = 0;
  for (; k + 4 <= half; k += 4)
  {
    const __m128 lo = _mm_loadu_ps(c + 2 * k), hi = _mm_loadu_ps(c + 2 * k + 4);
    _mm_storeu_ps(f + k, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_ps(f + half + k, _mm_xor_ps(sign, _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))));
  }
  unpackFrom(c, f, k, half);
}

// The same moves four bins at a time, where the processor has AVX2:
// (r0 i0 r1 i1) (r2 i2 r3 i3) to (r0 r1 r2 r3) and (i0 i1 i2 i3), and back.
[[gnu::target("avx2")]] void unpackWide(const double* __restrict c, double* __restrict f, int half)
{
  const __m256d sign = _mm256_set1_pd(-0.0);
  int k = 0;
  for (; k + 4 <= half; k += 4)
  {
    const __m256d lo = _mm256_loadu_pd(c + 2 * k), hi = _mm256_loadu_pd(c + 2 * k + 4);
    _mm256_storeu_pd(f + k, _mm256_permute4x64_pd(_mm256_unpacklo_pd(lo, hi), _MM_SHUFFLE(3, 1, 2, 0)));
    _mm256_storeu_pd(f + half + k,
                     _mm256_xor_pd(sign, _mm256_permute4x64_pd(_mm256_unpackhi_pd(lo, hi), _MM_SHUFFLE(3, 1, 2, 0))));
  }
  unpackFrom(c, f, k, half);
}

[[gnu::target("avx2")]] void packWide(const double* __restrict f, double* __restrict c, int half)
{
  const __m256d sign = _mm256_set1_pd(-0.0);
  int k = 0;
  for (; k + 4 <= half; k += 4)
  {
    const __m256d re = _mm256_loadu_pd(f + k), im = _mm256_xor_pd(sign, _mm256_loadu_pd(f + half + k));
    // (r0 i0 r2 i2) and (r1 i1 r3 i3), then their halves in order
    const __m256d even = _mm256_unpacklo_pd(re, im), odd = _mm256_unpackhi_pd(re, im);
    _mm256_storeu_pd(c + 2 * k, _mm256_permute2f128_pd(even, odd, 0x20));
    _mm256_storeu_pd(c + 2 * k + 4, _mm256_permute2f128_pd(even, odd, 0x31));
  }
  packFrom(f, c, k, half);
}

void unpack(const double* __restrict c, double* __restrict f, int half)
{
  if (qvxWideIsa())
  {
    unpackWide(c, f, half);
    return;
  }
  const __m128d sign = _mm_set1_pd(-0.0);
  int k = 0;
  for (; k + 2 <= half; k += 2)
  {
    const __m128d lo = _mm_loadu_pd(c + 2 * k), hi = _mm_loadu_pd(c + 2 * k + 2);
    _mm_storeu_pd(f + k, _mm_unpacklo_pd(lo, hi));
    _mm_storeu_pd(f + half + k, _mm_xor_pd(sign, _mm_unpackhi_pd(lo, hi)));
  }
  unpackFrom(c, f, k, half);
}

void pack(const float* __restrict f, float* __restrict c, int half)
{
  const __m128 sign = _mm_set1_ps(-0.0f);
  int k = 0;
  for (; k + 4 <= half; k += 4)
  {
    const __m128 re = _mm_loadu_ps(f + k), im = _mm_xor_ps(sign, _mm_loadu_ps(f + half + k));
    _mm_storeu_ps(c + 2 * k, _mm_unpacklo_ps(re, im));
    _mm_storeu_ps(c + 2 * k + 4, _mm_unpackhi_ps(re, im));
  }
  packFrom(f, c, k, half);
}

void pack(const double* __restrict f, double* __restrict c, int half)
{
  if (qvxWideIsa())
  {
    packWide(f, c, half);
    return;
  }
  const __m128d sign = _mm_set1_pd(-0.0);
  int k = 0;
  for (; k + 2 <= half; k += 2)
  {
    const __m128d re = _mm_loadu_pd(f + k), im = _mm_xor_pd(sign, _mm_loadu_pd(f + half + k));
    _mm_storeu_pd(c + 2 * k, _mm_unpacklo_pd(re, im));
    _mm_storeu_pd(c + 2 * k + 2, _mm_unpackhi_pd(re, im));
  }
  packFrom(f, c, k, half);
}
} // namespace

template <typename T>
FFTReal<T>::FFTReal(int length)
  : m_length(length), m_pReal(nullptr), m_pComplex(nullptr), m_pForward(nullptr), m_pInverse(nullptr)
{
  using Api = FftwApi<T>;
  using Complex = typename Api::Complex;
  std::lock_guard<std::mutex> hold(plannerLock());
  m_pReal = static_cast<T*>(Api::alloc(sizeof(T) * static_cast<std::size_t>(length)));
  m_pComplex = static_cast<T*>(Api::alloc(sizeof(Complex) * static_cast<std::size_t>(length / 2 + 1)));
  if (m_pReal && m_pComplex)
  {
    // FFTW_ESTIMATE: measuring plans costs 0.1 to 1 s per size, in the owner's
    // prepare step, for about 10 % faster transforms.
    m_pForward = Api::r2c(length, m_pReal, reinterpret_cast<Complex*>(m_pComplex));
    m_pInverse = Api::c2r(length, reinterpret_cast<Complex*>(m_pComplex), m_pReal);
  }
  if (!m_pForward || !m_pInverse)
  {
    if (m_pForward) Api::destroy(static_cast<typename Api::Plan>(m_pForward));
    if (m_pInverse) Api::destroy(static_cast<typename Api::Plan>(m_pInverse));
    Api::release(m_pReal);
    Api::release(m_pComplex);
    throw std::bad_alloc();
  }
}

template <typename T>
FFTReal<T>::~FFTReal()
{
  using Api = FftwApi<T>;
  std::lock_guard<std::mutex> hold(plannerLock());
  Api::destroy(static_cast<typename Api::Plan>(m_pForward));
  Api::destroy(static_cast<typename Api::Plan>(m_pInverse));
  Api::release(m_pReal);
  Api::release(m_pComplex);
}

namespace
{
// The transforms between the time side and FFTW's pairs, shared by both
// layouts; internal, so that the packed ones take them in line.
template <typename T>
[[gnu::always_inline]] inline T* forwardToPairs(void* forwardPlan, T* real, T* complex, int n, const T* x)
{
  using Api = FftwApi<T>;
  using Complex = typename Api::Complex;
  // An input aligned as the planned one is read where it lies (the plan
  // keeps its input): the same codelets, the same result, one copy less.
  const auto plan = static_cast<typename Api::Plan>(forwardPlan);
  if (Api::alignment(x) == Api::alignment(real))
    Api::forward(plan, const_cast<T*>(x), reinterpret_cast<Complex*>(complex));
  else
  {
    for (int t = 0; t < n; ++t)
      real[t] = x[t];
    Api::execute(plan);
  }
  return complex;
}

template <typename T>
[[gnu::always_inline]] inline void inverseFromPairs(void* inversePlan, T* real, T* complex, int n, T* x)
{
  // The c2r plan destroys its input, our own buffer; an output aligned as
  // the planned one is written in place.
  using Api = FftwApi<T>;
  const auto plan = static_cast<typename Api::Plan>(inversePlan);
  if (Api::alignment(x) == Api::alignment(real))
    Api::inverse(plan, reinterpret_cast<typename Api::Complex*>(complex), x);
  else
  {
    Api::execute(plan);
    for (int t = 0; t < n; ++t)
      x[t] = real[t];
  }
}
} // namespace

template <typename T>
T* FFTReal<T>::forwardPairs(const T* x)
{
  return forwardToPairs(m_pForward, m_pReal, m_pComplex, m_length, x);
}

template <typename T>
void FFTReal<T>::inversePairs(T* x)
{
  inverseFromPairs(m_pInverse, m_pReal, m_pComplex, m_length, x);
}

template <typename T>
void FFTReal<T>::forward(const T* x, T* f)
{
  const int n = m_length;
  const int half = n / 2;
  const T* c = forwardToPairs(m_pForward, m_pReal, m_pComplex, n, x);
  // FFTW gives bins 0 .. N/2 as (re, im) pairs; bins 0 and N/2 are real.
  // Bin 0's imaginary part lands on f[N/2], which bin N/2 then takes.
  unpack(c, f, half);
  f[half] = c[2 * half];
}

template <typename T>
void FFTReal<T>::inverse(const T* f, T* x)
{
  const int n = m_length;
  const int half = n / 2;
  T* c = m_pComplex;
  pack(f, c, half);
  c[1] = 0;
  c[2 * half] = f[half];
  c[2 * half + 1] = 0;
  inverseFromPairs(m_pInverse, m_pReal, c, n, x);
}

template class FFTReal<float>;
template class FFTReal<double>;
