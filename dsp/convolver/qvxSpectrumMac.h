#pragma once
// acc += a x b over the complex bins of packed real-FFT spectra (see
// FFTReal.h): real parts at 0 .. H-1, -Im at H .. 2H-1. With -Im stored,
// Re = ar br - ai bi as usual and the product's -Im is ar bi + ai br, the same
// sum as for +Im. Bin 0 is wrong here (its pair is DC and Nyquist, both real):
// callers keep those two apart. Real and imaginary parts lie in separate
// rows, so the loop needs no shuffles and vectorises as it stands.
//
// H is a multiple of 16 (every spectrum length here is a power of two of at
// least 128). The build targets SSE2; where the processor has AVX2 and FMA a
// version with eight floats (four doubles) per register and fused
// multiply-adds is picked once at start. The fused form rounds once per
// product pair instead of twice: results differ from the SSE2 form within
// rounding, never in timing or layout.

void qvxMultiplyAddBins(float* __restrict acc, const float* __restrict a, const float* __restrict b, int H);
void qvxMultiplyAddBins(double* __restrict acc, const double* __restrict a, const double* __restrict b, int H);

// acc = a x b over the same bins (bin 0 as wrong as above): the first term of
// a sum, without zeroing acc first. Rounds as qvxMultiplyAddBins on a zero acc.
void qvxMultiplyBins(float* __restrict acc, const float* __restrict a, const float* __restrict b, int H);
void qvxMultiplyBins(double* __restrict acc, const double* __restrict a, const double* __restrict b, int H);

// acc = (start ? 0 : acc) + a_0 x b_0 + a_1 x b_1 + ... for count products,
// a_k = a + k aStride and b_k = b + k bStride, added in the order of k (bin 0
// as wrong as above): every bin rounds as with one qvxMultiplyBins (start) or
// qvxMultiplyAddBins per product, in the same order. A partitioned sum spends
// most of its time here; the picked form keeps acc in registers over four
// products at a time, so acc is loaded and stored a quarter as often.
void qvxMultiplyAddRun(float* acc, const float* a, long aStride, const float* b, long bStride, int count, int H,
                       bool start);
void qvxMultiplyAddRun(double* acc, const double* a, long aStride, const double* b, long bStride, int count, int H,
                       bool start);

// A block's last product, taken between its two transforms in one pass
// (see FFTReal::forwardPairs): pairs holds a forward transform's bins as
// (re, im) pairs. f gets them in the packed layout and pairs becomes
// acc + a x f as pairs, every bin rounded as qvxMultiplyAddBins rounds it,
// ready for the inverse transform: one pass where unpacking, the product and
// packing took three. Bins 0 and H (DC and Nyquist) are the caller's: f[0],
// f[H], pairs[0] and pairs[1] are left wrong, pairs[2H] on untouched.
void qvxUnpackMultiplyAddPairs(float* __restrict pairs, float* __restrict f, const float* __restrict a,
                               const float* __restrict acc, int H);
void qvxUnpackMultiplyAddPairs(double* __restrict pairs, double* __restrict f, const double* __restrict a,
                               const double* __restrict acc, int H);

// The sum of a partitioned convolution: acc = (start ? 0 : acc) + sum over
// i < count of a_i x x_i, with a_i = a + i M and x_i the history ring's entry
// (front + i) mod P, x_j = history + j M. The ring's stretch is taken as at
// most two runs of qvxMultiplyAddRun; bins 0 and H (DC and Nyquist) are
// summed apart, right, in the order of i.
template <typename T>
inline void qvxMultiplyAddRing(T* acc, const T* a, const T* history, int front, int P, int count, int M, bool start)
{
  const int H = M / 2;
  T dc = start ? T(0) : acc[0], nyquist = start ? T(0) : acc[H];
  for (int i = 0, j = front; i < count; ++i, j = j + 1 == P ? 0 : j + 1)
  {
    dc += a[static_cast<long>(i) * M] * history[static_cast<long>(j) * M];
    nyquist += a[static_cast<long>(i) * M + H] * history[static_cast<long>(j) * M + H];
  }
  const int first = count < P - front ? count : P - front;
  qvxMultiplyAddRun(acc, a, M, history + static_cast<long>(front) * M, M, first, H, start);
  if (count > first)
    qvxMultiplyAddRun(acc, a + static_cast<long>(first) * M, M, history, M, count - first, H, false);
  if (count > 0)
  {
    acc[0] = dc;
    acc[H] = nyquist;
  }
}

// Two sums of the ring at once, for a block and the one after it: acc as
// qvxMultiplyAddRing(acc, a, history, front, P, count, M, true) and next as
// qvxMultiplyAddRing(next, a + M, history, front, P, count - 1, M, true),
// bit for bit, in one pass that reads each history block once for both
// (count >= 1; next is left as it was when count is 1).
void qvxMultiplyAddRingPair(float* acc, float* next, const float* a, const float* history, int front, int P, int count,
                            int M);
void qvxMultiplyAddRingPair(double* acc, double* next, const double* a, const double* history, int front, int P,
                            int count, int M);

// The SSE2 forms alone, whatever the processor has (for tests).
void qvxMultiplyAddBinsSse2(float* __restrict acc, const float* __restrict a, const float* __restrict b, int H);
void qvxMultiplyAddBinsSse2(double* __restrict acc, const double* __restrict a, const double* __restrict b, int H);
void qvxUnpackMultiplyAddPairsSse2(float* __restrict pairs, float* __restrict f, const float* __restrict a,
                                   const float* __restrict acc, int H);
void qvxUnpackMultiplyAddPairsSse2(double* __restrict pairs, double* __restrict f, const double* __restrict a,
                                   const double* __restrict acc, int H);
