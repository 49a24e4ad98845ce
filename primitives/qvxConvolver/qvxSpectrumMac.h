#pragma once
// acc += a x b over the complex bins of packed real-FFT spectra (see
// FFTReal.h): real parts at 0 .. H-1, -Im at H .. 2H-1. With -Im stored,
// Re = ar br - ai bi as usual and the product's -Im is ar bi + ai br, the same
// sum as for +Im. Bin 0 is wrong here (its pair is DC and Nyquist, both real):
// callers keep those two apart. Real and imaginary parts lie in separate
// rows, so the loop needs no shuffles and vectorises as it stands; the fixed
// inner count lets -O2 do so for any H that is a multiple of 16.

template <typename T>
inline void qvxMultiplyAddBins(T* __restrict acc, const T* __restrict a, const T* __restrict b, int H)
{
  for (int k0 = 0; k0 < H; k0 += 16)
  {
    T* __restrict ar_acc = acc + k0;
    T* __restrict ai_acc = acc + H + k0;
    const T* __restrict ar = a + k0;
    const T* __restrict ai = a + H + k0;
    const T* __restrict br = b + k0;
    const T* __restrict bi = b + H + k0;
    for (int k = 0; k < 16; ++k)
    {
      ar_acc[k] += ar[k] * br[k] - ai[k] * bi[k];
      ai_acc[k] += ar[k] * bi[k] + ai[k] * br[k];
    }
  }
}
