#pragma once
// Real FFT of a fixed even length (a power of two, or three times one) with the packed spectrum layout
// the convolver stores all its spectra in:
//
//   f[k]         = Re X[k]   for k = 0 .. N/2
//   f[N/2 + k]   = -Im X[k]  for k = 1 .. N/2 - 1
//
// with X[k] = sum_t x[t] * exp(-2*pi*i*k*t/N). Neither direction is scaled:
// inverse(forward(x)) == N * x.
//
// FFTW does the work. Plans are made in the constructor (never on the audio
// path) on buffers owned by the object; the transforms copy through those
// buffers, so input and output may be the same array and need no particular
// alignment. The buffers are shared by both directions: one transform at a
// time per object.

#include <cstdint>

template <typename T>
class FFTReal
{
public:
  // length: a power of two, 128 to 16384 in this system, or three times one
  // (the per-sample head blocks' 384 to 1536). Plans with FFTW;
  // throws std::bad_alloc when FFTW cannot allocate or plan.
  explicit FFTReal(int length);
  ~FFTReal();
  FFTReal(const FFTReal&) = delete;
  FFTReal& operator=(const FFTReal&) = delete;

  int getLength() const { return m_length; }

  // N real values x -> N packed spectrum values f. x and f may alias.
  void forward(const T* x, T* f);
  // N packed spectrum values f -> N real values x (unscaled). f and x may alias.
  void inverse(const T* f, T* x);

  // The same two transforms with the spectrum left as FFTW gives and takes
  // it: bins 0 .. N/2 as (re, im) pairs in this object's own buffer, so that
  // a pass over it can unpack one spectrum and pack another at once.
  // forwardPairs returns that buffer (N + 2 values), valid until the next
  // transform; inversePairs reads it (and destroys it) into x.
  T* forwardPairs(const T* x);
  void inversePairs(T* x);

private:
  int m_length;       // N
  T* m_pReal;         // N real values, FFTW-allocated: time side of both plans
  T* m_pComplex;      // N/2 + 1 interleaved (re, im) pairs: spectrum side of both plans
  void* m_pForward;   // r2c plan from m_pReal to m_pComplex
  void* m_pInverse;   // c2r plan from m_pComplex to m_pReal
};

extern template class FFTReal<float>;
extern template class FFTReal<double>;
