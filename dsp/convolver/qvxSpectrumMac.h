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

// The SSE2 form alone, whatever the processor has (for tests).
void qvxMultiplyAddBinsSse2(float* __restrict acc, const float* __restrict a, const float* __restrict b, int H);
void qvxMultiplyAddBinsSse2(double* __restrict acc, const double* __restrict a, const double* __restrict b, int H);
