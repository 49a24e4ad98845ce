#include "dsp/convolver/qvxConvolverTail.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "dsp/convolver/qvxAddInto.h"
#include "dsp/convolver/qvxFifo.h"
#include "dsp/convolver/qvxSpectrumMac.h"

namespace
{
// Positions from .. from + n - 1 of a ring of `size` as at most two runs
// that lie contiguous, so the loops over them vectorise: run(ring index,
// positions done before, length).
template <typename Run>
void forRingRuns(int size, int64_t from, int n, Run run)
{
  const int at = static_cast<int>(from % size);
  const int first = std::min(n, size - at);
  run(at, 0, first);
  if (n > first)
    run(0, first, n - first);
}
} // namespace

template <typename T>
int qvxConvolverTail<T>::transformLength(int B2, bool tripled)
{
  int M = 64;
  while (M < 2 * B2)
    M *= 2;
  if (tripled)
  {
    int M3 = 96;   // half of it a multiple of 16, as the products need
    while (M3 < 2 * B2)
      M3 *= 2;
    M = std::min(M, M3);
  }
  return M;
}

template <typename T>
void qvxConvolverTail<T>::prepare(const T* left, const T* right, int length, int offset, int B, int G,
                                  double gain, bool tripled)
{
  if (!right)
    right = left;
  m_partitions = 0;
  if (!left || length <= offset || B < 1 || G < 2)
    return;
  const int B2 = B * G;
  const long long partitions = (static_cast<long long>(length) - offset + B2 - 1) / B2;
  if (partitions * 2 * B2 > INT_MAX)
    throw std::bad_alloc();
  const int P = static_cast<int>(partitions);
  // A block of any length is zero-padded to the transform.
  const int M = transformLength(B2, tripled);
  if (!m_pFFT || m_pFFT->getLength() != M)
    m_pFFT = std::make_unique<FFTReal<T>>(M);
  m_B = B;
  m_G = G;
  m_B2 = B2;
  m_M = M;
  m_scratch.allocate(M);
  const double scale = gain / M;   // the inverse transform is unscaled
  // Channels that take the same stretch read one set of spectra, channel 0's,
  // which nothing writes after this; the view goes first, before what it sees.
  const bool same = right == left || std::memcmp(left + offset, right + offset,
                                                 sizeof(T) * static_cast<std::size_t>(length - offset)) == 0;
  m_spectra[1].release();
  for (int c = 0; c < 2; ++c)
  {
    m_history[c].allocate(P * M);
    m_collect[c].allocate(M);
    m_acc[c].allocate(M);
    m_ring[c].allocate(2 * M);
    if (c == 1 && same)
    {
      m_spectra[1].view(m_spectra[0].data(), P * M);
      continue;
    }
    m_spectra[c].allocate(P * M);
    const T* h = c == 0 ? left : right;
    for (int k = 0; k < P; ++k)
    {
      T* x = m_spectra[c].data() + static_cast<long long>(k) * M;
      for (int o = 0; o < M; ++o)
      {
        const long long t = offset + static_cast<long long>(k) * B2 + o;
        x[o] = o < B2 && t < length ? T(static_cast<double>(h[t]) * scale) : T(0);
      }
      m_pFFT->forward(x, x);
    }
  }
  m_partitions = P;
  clear();
}

template <typename T>
void qvxConvolverTail<T>::clear()
{
  for (int c = 0; c < 2; ++c)
  {
    qvxZeroSamples(m_history[c]);
    qvxZeroSamples(m_collect[c]);
    qvxZeroSamples(m_acc[c]);
    qvxZeroSamples(m_ring[c]);
    m_front[c] = 0;
    m_done[c] = 0;
    m_blocks[c] = 0;
    m_tailBlocks[c] = 0;
  }
}

template <typename T>
void qvxConvolverTail<T>::copyChannel(int from, int to)
{
  for (qvxcSampleBuffer<T>* b : {m_history, m_collect, m_acc, m_ring})
    qvxCopySamples(b[to], b[from]);
  m_front[to] = m_front[from];
  m_done[to] = m_done[from];
  m_blocks[to] = m_blocks[from];
  m_tailBlocks[to] = m_tailBlocks[from];
}

template <typename T>
void qvxConvolverTail<T>::block(int c, const T* input, T* created)
{
  if (m_partitions <= 0 || c < 0 || c > 1)
    return;
  const int P = m_partitions, B = m_B, G = m_G, M = m_M, H = M / 2;
  const int64_t b = m_blocks[c]++;
  std::memcpy(static_cast<void*>(m_collect[c].data() + (b % G) * B), input, sizeof(T) * B);

  // The positions this block created are finished here: their tail part was
  // complete one block ago at the latest.
  T* ring = m_ring[c].data();
  forRingRuns(2 * M, (b + 1) * B, B, [&](int at, int done, int n) { qvxTakeInto(created + done, ring + at, n); });

  const int phase = static_cast<int>((b + 1) % G);
  T* acc = m_acc[c].data();
  if (phase == 0)
  {
    // A tail block is complete: its spectrum replaces the oldest.
    int& front = m_front[c];
    front = front == 0 ? P - 1 : front - 1;
    // The block is transformed where it was gathered: past B2 it holds the
    // padding zeros, which nothing ever writes.
    m_pFFT->forward(m_collect[c].data(), m_history[c].data() + static_cast<long long>(front) * M);
    // The first product overwrites the rest of acc.
    acc[0] = acc[H] = T(0);
    m_done[c] = 0;
    ++m_tailBlocks[c];
    return;
  }
  if (m_tailBlocks[c] == 0)
    return;

  // A share of the products, newest input block with partition 0.
  const int until = static_cast<int>(static_cast<long long>(P) * phase / (G - 1));
  // The first product starts the sum (a zero's sign aside, which the ring's
  // zeros take away, the same as adding it to zeros).
  const int from = m_done[c];
  if (until > from)
    qvxMultiplyAddRing(acc, m_spectra[c].data() + static_cast<long long>(from) * M, m_history[c].data(),
                       (m_front[c] + from) % P, P, until - from, M, from == 0);
  m_done[c] = until;
  if (phase != G - 1)
    return;

  // All products are in: back to time, into the ring from sample (c + 2) B2.
  T* scratch = m_scratch.data();
  m_pFFT->inverse(acc, scratch);
  const int64_t start = (m_tailBlocks[c] + 1) * m_B2;
  // Past 2 B2 - 1 the padded transform holds nothing but rounding.
  forRingRuns(2 * M, start, 2 * m_B2, [&](int at, int done, int n) {
    qvxAddInto(ring + at, scratch + done, n);
  });
}

template class qvxConvolverTail<float>;
template class qvxConvolverTail<double>;
