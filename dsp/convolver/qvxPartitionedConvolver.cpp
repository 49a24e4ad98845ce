#include "dsp/convolver/qvxPartitionedConvolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/convolver/qvxDot.h"
#include "dsp/convolver/qvxFifo.h"
#include "dsp/convolver/qvxSpectrumMac.h"

namespace
{
int transformLength(int block)
{
  int M = 64;
  while (M < 2 * block)
    M *= 2;
  return M;
}

// The tails after a head of 2 G1 partitions: each G takes over at 2 G B,
// growing fourfold up to the longest partition; the last one runs to the
// end. f(G, end) for each, in order.
template <typename F>
void forEachLevel(int length, int B, int G1, F f)
{
  const int maxG = std::max(2, qvxPartitionedConvolver<float>::kMaxPartition / B);
  int G = G1;
  for (int level = 0; 2LL * G * B < length && level < qvxPartitionedConvolver<float>::kMaxLevels; ++level)
  {
    const int next = level + 1 < qvxPartitionedConvolver<float>::kMaxLevels ? std::min(4 * G, maxG) : G;
    const int end = next > G ? static_cast<int>(std::min<long long>(length, 2LL * next * B)) : length;
    f(G, end);
    if (end == length)
      break;
    G = next;
  }
}

// Work per sample of a plan, in complex multiply-adds: one per partition, and
// for each transform length the forward and inverse transforms it runs, about
// 1.5 log2 M of them (FFTW's transforms against a memory-bound product loop),
// plus 10 for the copies and the bookkeeping every tail adds.
double planCost(int length, int B, int G1)
{
  const auto transforms = [](int M) { return 1.5 * std::log2(double(M)) + 10; };
  const int headEnd = static_cast<int>(std::min<long long>(length, 2LL * G1 * B));
  double cost = double((headEnd + B - 1) / B) * transformLength(B) / (2.0 * B) + transforms(transformLength(B));
  forEachLevel(length, B, G1, [&](int G, int end) {
    const int B2 = G * B;
    cost += double((end - 2LL * B2 + B2 - 1) / B2) * transformLength(B2) / (2.0 * B2) + transforms(transformLength(B2));
  });
  return cost;
}

// The first tail's G (the head's partitions are 2 G1) of the cheapest plan.
// A G1 past the longest partition is a head that reaches the end alone.
int firstLevel(int length, int B)
{
  const int maxG = std::max(2, qvxPartitionedConvolver<float>::kMaxPartition / B);
  int best = 2;
  double bestCost = planCost(length, B, 2);
  for (int G1 = 4; 2LL * (G1 / 2) * B < length; G1 *= 2)
  {
    if (G1 > maxG && 2LL * G1 * B < length)
      continue;
    const double cost = planCost(length, B, G1);
    if (cost < bestCost)
    {
      best = G1;
      bestCost = cost;
    }
  }
  return best;
}
} // namespace

template <typename T>
void qvxPartitionedConvolver<T>::prepare(const T* left, const T* right, int length, int period)
{
  if (!right)
    right = left;
  m_partitions = 0;
  m_levelCount = 0;
  if (!left || length < 1)
    return;
  const int B = std::clamp(period, kMinBlock, kMaxBlock);
  const int M = transformLength(B);
  if (!m_pFFT || m_pFFT->getLength() != M)
    m_pFFT = std::make_unique<FFTReal<T>>(M);
  m_B = B;
  m_M = M;

  // The head: 2 G1 partitions of B, as far as the impulse reaches.
  const int G1 = firstLevel(length, B);
  const int headEnd = std::min(length, 2 * G1 * B);
  const int P = (headEnd + B - 1) / B;
  const T scale = T(1.0 / M);   // the inverse transform is unscaled
  m_acc.allocate(M);
  m_time.allocate(M);
  m_padded.allocate(M);
  // Channels of one impulse read one set of head spectra, channel 0's, which
  // nothing writes after this; the view goes first, before what it sees.
  const bool same =
    right == left || std::memcmp(left, right, sizeof(T) * static_cast<std::size_t>(headEnd)) == 0;
  m_spectra[1].release();
  for (int c = 0; c < 2; ++c)
  {
    const T* h = c == 0 ? left : right;
    m_history[c].allocate(P * M);
    m_firstReversed[c].allocate(B);
    m_input[c].allocate(B);
    m_overlap[c].allocate(B);
    m_past[c].allocate(2 * B);
    if (c == 1 && same)
      m_spectra[1].view(m_spectra[0].data(), P * M);
    else
    {
      m_spectra[c].allocate(P * M);
      for (int k = 0; k < P; ++k)
      {
        T* x = m_spectra[c].data() + k * M;
        for (int o = 0; o < B && k * B + o < headEnd; ++o)
          x[o] = h[k * B + o] * scale;
        m_pFFT->forward(x, x);
      }
    }
    for (int t = 0; t < B; ++t)
      m_firstReversed[c][t] = B - 1 - t < length ? h[B - 1 - t] : T(0);
  }
  m_partitions = P;

  forEachLevel(length, B, G1, [&](int G, int end) {
    m_levels[size_t(m_levelCount++)].prepare(left, right, end, 2 * G * B, B, G, 1.0);
  });
  clear();
}

template <typename T>
void qvxPartitionedConvolver<T>::clear()
{
  for (int c = 0; c < 2; ++c)
  {
    qvxZeroSamples(m_history[c]);
    qvxZeroSamples(m_input[c]);
    qvxZeroSamples(m_overlap[c]);
    qvxZeroSamples(m_past[c]);
    m_front[c] = 0;
    m_fill[c] = 0;
  }
  for (int l = 0; l < m_levelCount; ++l)
    m_levels[size_t(l)].clear();
}

template <typename T>
void qvxPartitionedConvolver<T>::pushInput(int c)
{
  // The oldest history entry becomes the newest: no spectrum is copied.
  const int P = m_partitions;
  int& front = m_front[c];
  front = front == 0 ? P - 1 : front - 1;
  m_pFFT->forward(m_padded.data(), m_history[c].data() + front * m_M);
}

template <typename T>
void qvxPartitionedConvolver<T>::sumPartitions(int c, int first, int last, int shift)
{
  const int P = m_partitions, M = m_M, H = M / 2;
  T* acc = m_acc.data();
  const T* spectra = m_spectra[c].data();
  const T* history = m_history[c].data();
  int j = (m_front[c] + first - shift) % P;
  T dc = 0, nyquist = 0;
  for (int i = first; i < last; ++i)
  {
    const T* a = spectra + i * M;
    const T* b = history + j * M;
    if (++j == P)
      j = 0;
    // DC and Nyquist share bin 0's pair; the multiply-add leaves them to us.
    dc += a[0] * b[0];
    nyquist += a[H] * b[H];
    if (i == first)
      qvxMultiplyBins(acc, a, b, H);
    else
      qvxMultiplyAddBins(acc, a, b, H);
  }
  acc[0] = dc;
  acc[H] = nyquist;
  m_pFFT->inverse(acc, m_time.data());
}

template <typename T>
void qvxPartitionedConvolver<T>::fullBlock(T* samples, int c)
{
  const int B = m_B;
  T* input = m_padded.data();
  std::memcpy(static_cast<void*>(input), samples, sizeof(T) * size_t(B));
  pushInput(c);
  sumPartitions(c, 0, m_partitions, 0);
  const T* z = m_time.data();
  T* overlap = m_overlap[c].data();
  for (int j = 0; j < B; ++j)
  {
    samples[j] = z[j] + overlap[j];
    overlap[j] = z[B + j];
  }
  for (int l = 0; l < m_levelCount; ++l)
    m_levels[size_t(l)].block(c, input, overlap);
}

template <typename T>
void qvxPartitionedConvolver<T>::someSamples(T* samples, int count, int c)
{
  const int B = m_B;
  T* past = m_past[c].data();
  if (m_fill[c] == 0)
  {
    // What the earlier blocks give this block and the next, known now.
    if (m_partitions > 1)
    {
      sumPartitions(c, 1, m_partitions, 1);
      std::memcpy(static_cast<void*>(past), m_time.data(), sizeof(T) * size_t(2 * B));
    }
    else
      std::memset(static_cast<void*>(past), 0, sizeof(T) * size_t(2 * B));
  }
  T* input = m_input[c].data();
  const T* overlap = m_overlap[c].data();
  const T* first = m_firstReversed[c].data();
  int i = m_fill[c];
  for (int k = 0; k < count; ++k, ++i)
  {
    input[i] = samples[k];
    // The block's own inputs so far against the first partition's taps.
    samples[k] = overlap[i] + past[i] + qvxDot(input, first + (B - 1 - i), i + 1);
  }
  m_fill[c] = i;
  if (i == B)
    finishBlock(c);
}

template <typename T>
void qvxPartitionedConvolver<T>::finishBlock(int c)
{
  const int B = m_B;
  std::memcpy(static_cast<void*>(m_padded.data()), m_input[c].data(), sizeof(T) * size_t(B));
  pushInput(c);
  // The first partition's spill into the next block joins the earlier blocks' part.
  sumPartitions(c, 0, 1, 0);
  const T* z = m_time.data();
  const T* past = m_past[c].data();
  T* overlap = m_overlap[c].data();
  for (int j = 0; j < B; ++j)
    overlap[j] = z[B + j] + past[B + j];
  for (int l = 0; l < m_levelCount; ++l)
    m_levels[size_t(l)].block(c, m_padded.data(), overlap);
  m_fill[c] = 0;
}

template <typename T>
void qvxPartitionedConvolver<T>::process(T* samples, int count, int c)
{
  if (m_partitions <= 0 || c < 0 || c > 1)
    return;
  const int B = m_B;
  while (count > 0)
  {
    if (m_fill[c] == 0 && count >= B)
    {
      fullBlock(samples, c);
      samples += B;
      count -= B;
    }
    else
    {
      const int n = std::min(count, B - m_fill[c]);
      someSamples(samples, n, c);
      samples += n;
      count -= n;
    }
  }
}

template class qvxPartitionedConvolver<float>;
template class qvxPartitionedConvolver<double>;
