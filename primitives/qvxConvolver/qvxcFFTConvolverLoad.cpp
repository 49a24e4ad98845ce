// Reading an impulse file into a convolver.
#include "primitives/qvxConvolver/qvxcFFTConvolver.h"

// The RIFF/WAVE reader is not part of the tree yet: no file can be read, so a
// load keeps whatever impulse the convolver already holds (none on a new one,
// whose wet path then stays silent).
template <typename T, int Q, int log2N, int N>
bool qvxcFFTConvolver<T, Q, log2N, N>::loadImpulseFile(const wxString& folder, float targetRate)
{
  (void)folder;
  (void)targetRate;
  return false;
}

#define QVX_FFT_CONVOLVER_LOAD(T, Q, L, N) \
  template bool qvxcFFTConvolver<T, Q, L, N>::loadImpulseFile(const wxString&, float);
QVX_FFT_CONVOLVER_INSTANCES(QVX_FFT_CONVOLVER_LOAD)
#undef QVX_FFT_CONVOLVER_LOAD
