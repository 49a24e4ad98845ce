#include "dsp/convolver/qvxcFFTConvolver.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "dsp/convolver/qvxAddInto.h"
#include "dsp/convolver/qvxSpectrumMac.h"

namespace
{
// The dry mix over a whole call: a fixed inner count lets -O2 vectorise it
// (its cost model takes no loop whose count it cannot divide), with the
// same two products and one sum per sample either way.
template <typename T>
void mixInto(T* __restrict wetSamples, const T* __restrict drySamples, int frames, T wet, T dry)
{
  int j = 0;
  for (; j + 16 <= frames; j += 16)
    for (int k = 0; k < 16; ++k)
      wetSamples[j + k] = wetSamples[j + k] * wet + drySamples[j + k] * dry;
  for (; j < frames; ++j)
    wetSamples[j] = wetSamples[j] * wet + drySamples[j] * dry;
}
} // namespace

template <typename T, int Q, int log2N, int N>
qvxcFFTConvolver<T, Q, log2N, N>::qvxcFFTConvolver()
  : m_inputRamp{0, 0}, m_groupAt{nullptr, nullptr}, m_groupEnd{nullptr, nullptr}, m_partitionCount(0),
    m_channelCount(0),
    // Owners set the mix before they process; until then the dry signal passes.
    m_wetGain(0.0f), m_dryGain(1.0f), m_sampleWet(0), m_headBlock(N), m_headPartitions(0), m_expectedBlock(0),
    m_longestBlock(0), m_headLimit(INT_MAX), m_headFront{0, 0}, m_olderAt{nullptr, nullptr}, m_nextBegun{false, false},
    m_olderTimed{false, false}, m_sameImpulse(true), m_channelsAlike(true),
    m_channelOneBehind(false)
{
  std::memset(&m_params, 0, sizeof m_params);
  m_tailCount = 0;
  this->m_enabled = false;
  this->m_order = log2N;
}

template <typename T, int Q, int log2N, int N>
qvxcFFTConvolver<T, Q, log2N, N>::~qvxcFFTConvolver() = default;

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::setMix(float amount)
{
  // The dry gain is taken from the rounded wet gain so that a full mix of 10
  // leaves no dry residue at all (1 - 10 x 0.1f would be -1.5e-8).
  const double p = static_cast<double>(amount) * static_cast<double>(0.1f);
  m_wetGain = static_cast<float>(p);
  m_dryGain = static_cast<float>(1.0 - static_cast<double>(m_wetGain));
  m_sampleWet = T(m_wetGain);
}

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::reset()
{
  for (int c = 0; c < 2; ++c)
  {
    qvxZeroSamples(m_group[c]);
    // Whole capacity, fill kept: both paths keep their timing.
    m_inFifo[c].clear();
    m_outFifo[c].clear();
    m_inputRamp[c] = 0;
  }
  // the per-sample path starts a group, as after a load
  restartGroups();
  // As a load leaves it: the first block of another count switches again,
  // restarting the input ramp where a fresh convolver restarts it.
  if (m_channelCount > 0)
    m_channelCount = 2;
  clearTails();
  clearHead();
  // the half-rate mode's filters hold sound too
  m_half.clearHistory();
  // Parted channels cleared with the same timing (queues as full, the
  // half-rate stage holding alike) hold the same state again: the next
  // alike samples may take the cheap path, and channel 1's own state is
  // current, so parting again copies nothing.
  if (!m_channelsAlike && m_sameImpulse && m_inFifo[0].fill() == m_inFifo[1].fill() && m_outFifo[0].fill() == m_outFifo[1].fill() &&
      m_half.inStep())
  {
    m_channelsAlike = true;
    m_channelOneBehind = false;
  }
}

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::restartGroups()
{
  for (int c = 0; c < 2; ++c)
  {
    m_groupAt[c] = m_group[c].data();
    m_groupEnd[c] = m_group[c].data() + m_group[c].capacity();
  }
}

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::resetFifos()
{
  // The stream holds the block under way's positions before it starts, and
  // N more: the lateness.
  for (int c = 0; c < 2; ++c)
  {
    m_inFifo[c].reset(0);
    m_outFifo[c].reset(m_headBlock + N);
  }
}

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::clearHead()
{
  for (int c = 0; c < 2; ++c)
  {
    qvxZeroSamples(m_headHistory[c]);
    m_olderAt[c] = nullptr;
    m_nextBegun[c] = false;
    m_olderTimed[c] = false;
  }
}

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::expectBlocks(int frames)
{
  m_expectedBlock = std::max(frames, 0);
}

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::limitHeadBlocks(int frames)
{
  m_headLimit = std::max(frames, 1);
}

template <typename T, int Q, int log2N, int N>
bool qvxcFFTConvolver<T, Q, log2N, N>::servesCallsOf(int frames) const
{
  const int atRate = m_params.halfRate == QVX_SWITCH_ON ? frames / 2 : frames;
  return atRate >= m_headBlock;
}

template <typename T, int Q, int log2N, int N>
int64_t qvxcFFTConvolver<T, Q, log2N, N>::settleSamples() const
{
  // The partitions reach past the impulse by up to B; at the half rate the
  // stage's filters ring for less than a block more.
  const int64_t atRate = (int64_t(m_partitionCount) + 2) * B + 2 * int64_t(m_headBlock) + 2 * N;
  return m_params.halfRate == QVX_SWITCH_ON ? 2 * atRate + N : atRate;
}

template <typename T, int Q, int log2N, int N>
int qvxcFFTConvolver<T, Q, log2N, N>::chooseHeadBlock() const
{
  int frames = std::min(std::max(m_expectedBlock, m_longestBlock), m_headLimit);
  const bool halfRate = m_params.halfRate == QVX_SWITCH_ON;
  // Nothing announced and no block seen: the owner runs processSample, whose
  // groups of B line up with head blocks of 3B. A group ends at most 2B = N
  // into such a block, so none needs the part transforms, and the lateness of
  // N (3N/2 per sample) holds with a third fewer partitions to multiply per
  // sample than blocks of N give, for transforms that cost about the same
  // per sample. At the half rate the groups are B/2: blocks of N stay.
  if (frames == 0 && !halfRate && 3 * B <= MAX_GROUP_HEAD_BLOCK)
    return 3 * B;
  if (halfRate)
    frames /= 2;
  int Bh = N;
  while (Bh <= MAX_HEAD_BLOCK / 2 && 2 * Bh <= frames)
    Bh *= 2;
  return Bh;
}

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::clearTails()
{
  for (int k = 0; k < m_tailCount; ++k)
    m_tails[size_t(k)].clear();
}

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::loadImpulse(float sampleRate, const qvxcFFTConvolverParams* params,
                                                   const wxString& folder)
{
  if (params)
    std::memcpy(&m_params, params, sizeof m_params);
  else
    std::memset(&m_params, 0, sizeof m_params);

  const float targetRate =
    m_params.halfRate == QVX_SWITCH_ON ? sampleRate * 0.5f : sampleRate;

  float mix = m_params.mix;
  if (!std::isfinite(mix))
    mix = 0.5f;
  else if (std::fpclassify(mix) == FP_SUBNORMAL)
    mix = 0.0f;
  setMix(mix);

  // The block path makes the same switch when its channel count rises.
  if (m_channelCount != 2)
  {
    if (m_channelCount <= 1)
      resetFifos();
    m_channelCount = 2;
    m_inputRamp[0] = m_inputRamp[1] = 0;
  }

  loadImpulseFile(folder, targetRate);
}

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::partitionImpulse(const T* left, const T* right, int length,
                                                        float targetRate)
{
  if (!right)
    right = left;
  if (length < 0 || !left)
    length = 0;

  // A new stream for the per-sample path.
  for (int c = 0; c < 2; ++c)
    m_group[c].allocate(B);
  restartGroups();

  // The impulse's length in partitions of B, counting a last one of zeros
  // where the length is a multiple of B and one for an empty impulse: P >= 1
  // whenever an impulse is prepared. Only counted: the head and the tails
  // hold the spectra.
  const long long partitions = static_cast<long long>(length) / B + 1;
  if (partitions * N > INT_MAX)
    throw std::bad_alloc();
  const int P = static_cast<int>(partitions);
  m_partitionCount = P;

  // Past the head the tails take over (their partitions B2 long, scaled for
  // their own transform length). Each tail starts where its partitions have
  // the time they need (2 B2 with head blocks of B) and hands over at twice
  // the next one's length, when that pays: per sample a tail costs one complex product per
  // partition and its own transforms, about 1.5 log2 M + 10 products' worth,
  // so a longer one pays only when the products it saves on the rest of the
  // impulse outweigh them.
  const double gain = 22050.0 / static_cast<double>(targetRate);
  const int maxG = std::max(TAIL_BLOCKS, MAX_PARTITION / B);
  const auto pays = [&](int G, int next) {
    const double rest = static_cast<double>(length) - 2.0 * next * B;
    int M = 64;
    while (M < 2 * next * B)
      M *= 2;
    return rest / (static_cast<double>(G) * B) - rest / (static_cast<double>(next) * B) > 1.5 * std::log2(M) + 10;
  };
  struct Stretch
  {
    long long from, end;
    int B2;
  };
  Stretch plan[MAX_TAILS];
  int planned = 0;
  int G = TAIL_BLOCKS;
  long long from = static_cast<long long>(HEAD_PARTITIONS) * B;
  while (from < length && planned < MAX_TAILS)
  {
    const int next = std::min(4 * G, maxG);
    const bool last = next == G || planned + 1 == MAX_TAILS || !pays(G, next);
    const long long end = last ? length : std::min<long long>(length, 2LL * next * B);
    plan[planned++] = {from, end, G * B};
    from = end;
    G = next;
  }

  // Longer head blocks leave out the tails whose partitions are not at least
  // twice theirs (they would spread their work over fewer than two blocks)
  // and cover that stretch themselves.
  // So does a short stretch, where the head's products cost less than the
  // tail's transforms.
  // A tail's partitions are whole head blocks: with blocks of 3B they are cut
  // to the multiple of Bh below the planned power of two, and begin at twice
  // that, the head reaching so far; a cut to twice a block is transformed at
  // exactly twice its length (three times a power of two). A cut that leaves
  // more than an eighth of the transform's half unused costs more than the
  // head's own products.
  const int Bh = chooseHeadBlock();
  const bool tripled = Bh == 3 * B;
  for (int k = 0; k < planned; ++k)
    plan[k].B2 = plan[k].B2 / Bh * Bh;
  // Tripled transforms cost more per point than that estimate: such a tail
  // takes more instructions than the head's products it saves. It is taken
  // only where it pays over its own stretch (up to where the next one takes
  // over) and the head's spectra and history over that stretch would outgrow
  // HEAD_CACHE_BYTES, whose misses cost more than the transforms.
  const auto tailPays = [&](int k) {
    const Stretch& t = plan[k];
    const int M = qvxConvolverTail<T>::transformLength(t.B2, tripled);
    const bool ofThrees = (M & (M - 1)) != 0;
    const double end = ofThrees && k + 1 < planned ? 2.0 * plan[k + 1].B2 : static_cast<double>(length);
    const double rest = end - 2.0 * t.B2;
    const double headBytes = 2.0 * std::ceil(end / Bh) * 2.0 * Bh * sizeof(T);
    return rest / Bh - rest / t.B2 > 1.5 * std::log2(2.0 * t.B2) + 10 && (!ofThrees || headBytes > HEAD_CACHE_BYTES);
  };
  const auto fills = [&](const Stretch& t) {
    return 16LL * t.B2 >= 7LL * qvxConvolverTail<T>::transformLength(t.B2, tripled);
  };
  int first = 0;
  while (first < planned && (plan[first].B2 < 2 * Bh || !fills(plan[first]) || !tailPays(first)))
    ++first;
  for (int k = first; k < planned; ++k)
  {
    plan[k].from = 2LL * plan[k].B2;
    if (k > first)
      plan[k - 1].end = plan[k].from;
  }
  const long long headEnd = first < planned ? plan[first].from : length;
  m_tailCount = 0;
  for (int k = first; k < planned; ++k)
    m_tails[size_t(m_tailCount++)].prepare(left, right, static_cast<int>(plan[k].end),
                                           static_cast<int>(plan[k].from), Bh, plan[k].B2 / Bh, gain, tripled);
  for (int k = m_tailCount; k < MAX_TAILS; ++k)
    m_tails[size_t(k)].prepare(nullptr, nullptr, 0, 0, Bh, TAIL_BLOCKS, 0.0);

  m_sameImpulse =
    length == 0 || right == left || std::memcmp(left, right, sizeof(T) * static_cast<std::size_t>(length)) == 0;
  const bool retimed = Bh != m_headBlock;
  m_headBlock = Bh;
  partitionHead(left, right, static_cast<int>(std::min<long long>(headEnd, length)), gain);
  // The stream's lead depends on Bh: a new one starts it afresh.
  if (retimed && m_channelCount > 0)
    resetFifos();
  // Channels that meet different partitions run apart (here, where the
  // copy costs the audio thread nothing).
  if (!m_sameImpulse && m_channelsAlike)
    separateChannels();
}

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::partitionHead(const T* left, const T* right, int length, double gain)
{
  const int Bh = m_headBlock, M = 2 * Bh;
  const long long partitions = std::max<long long>(1, (static_cast<long long>(length) + Bh - 1) / Bh);
  if (partitions * M > INT_MAX)
    throw std::bad_alloc();
  const int P = static_cast<int>(partitions);
  if (!m_pHeadFFT || m_pHeadFFT->getLength() != M)
    m_pHeadFFT = std::make_unique<FFTReal<T>>(M);
  // Everything the block path touches is made here, so the audio thread
  // finds it (the padding zeros past Bh last until the next partition).
  m_padded.grow(M);
  qvxZeroSamples(m_padded);
  m_fftScratch.grow(M);
  const double scale = gain / M;   // the inverse transform is unscaled
  // A mono impulse's channels read one set of spectra, channel 0's, which
  // nothing writes after this; the view goes first, before what it sees.
  m_headSpectra[1].release();
  for (int c = 0; c < 2; ++c)
  {
    m_blockOut[c].grow(M);
    m_olderSum[c].grow(M);
    m_partOut[c].grow(M);
    m_headHistory[c].allocate(P * M);
    m_headFront[c] = 0;
    m_olderAt[c] = nullptr;
    m_nextOlder[c].grow(M);
    m_nextBegun[c] = false;
    m_olderTimed[c] = false;
    if (c == 1 && m_sameImpulse)
    {
      m_headSpectra[1].view(m_headSpectra[0].data(), P * M);
      continue;
    }
    m_headSpectra[c].allocate(P * M);
    const T* h = c == 0 ? left : right;
    for (int k = 0; k < P; ++k)
    {
      T* x = m_headSpectra[c].data() + static_cast<long long>(k) * M;
      for (int o = 0; o < M; ++o)
      {
        const long long t = static_cast<long long>(k) * Bh + o;
        x[o] = o < Bh && t < length ? T(static_cast<double>(h[t]) * scale) : T(0);
      }
      m_pHeadFFT->forward(x, x);
    }
  }
  m_headPartitions = P;
  prepareShortParts(left, right, length, gain);

  // Room for the blocks expected, so that the first of them and a longer
  // one than any before find it: the input queue holds less than a head
  // block before a call, the output stream a head block and N more.
  const int frames = std::max(m_expectedBlock, m_longestBlock);
  for (int c = 0; c < 2; ++c)
  {
    m_inFifo[c].reserve(Bh + frames + 1024);
    m_outFifo[c].reserve(Bh + N + frames + 1024);
    m_dry[c].grow(frames);
  }
}

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::prepareShortParts(const T* left, const T* right, int length, double gain)
{
  // Parts come only where a block outlasts the lateness: head blocks of
  // powers of two past N (the per-sample blocks of 3B end their groups
  // within it).
  m_shortFFT.clear();
  const int Bh = m_headBlock;
  if (Bh <= N || (Bh & (Bh - 1)) != 0)
    return;
  int total = 0;
  for (int S = MIN_SHORT_PART; S <= Bh; S *= 2)
  {
    m_shortFFT.push_back(std::make_unique<FFTReal<T>>(S));
    total += S;
  }
  m_shortZeros.allocate(Bh);
  m_shortSpectra[1].release();
  for (int c = 0; c < 2; ++c)
  {
    m_olderTime[c].grow(2 * Bh);
    if (c == 1 && m_sameImpulse)
    {
      m_shortSpectra[1].view(m_shortSpectra[0].data(), total);
      continue;
    }
    m_shortSpectra[c].allocate(total);
    const T* h = c == 0 ? left : right;
    T* x = m_shortSpectra[c].data();
    for (const std::unique_ptr<FFTReal<T>>& fft : m_shortFFT)
    {
      const int S = fft->getLength();
      const double scale = gain / S;   // the inverse transform is unscaled
      for (int o = 0; o < S; ++o)
        x[o] = o < S / 2 && o < length ? T(static_cast<double>(h[o]) * scale) : T(0);
      fft->forward(x, x);
      x += S;
    }
  }
}

template <typename T, int Q, int log2N, int N>
const T* qvxcFFTConvolver<T, Q, log2N, N>::sumOlder(int channel, T* acc)
{
  const int P = m_headPartitions, M = 2 * m_headBlock;
  if (P <= 1)
  {
    std::memset(static_cast<void*>(acc), 0, sizeof(T) * static_cast<std::size_t>(M));
    return acc;
  }
  // Partition k meets the block k back; the newest block so far is the one
  // before the block under way. The first product starts the sum (a zero's
  // sign aside, which the overlap-add into the zeroed stream takes away).
  const T* a1 = m_headSpectra[channel].data() + M;
  const T* history = m_headHistory[channel].data();
  const int front = m_headFront[channel];
  T* next = m_nextOlder[channel].data();
  if (m_nextBegun[channel])
  {
    // The block before began this sum without the block it had not yet
    // seen, the newest here: that one meets partition 1 last, in place.
    qvxMultiplyAddRing(next, a1, history, front, P, 1, M, false);
    m_nextBegun[channel] = false;
    return next;
  }
  // The next block meets the same older blocks one partition further on:
  // both sums in one pass read each history block once, for half the loads.
  qvxMultiplyAddRingPair(acc, next, a1, history, front, P, P - 1, M);
  m_nextBegun[channel] = P > 2;
  return acc;
}

namespace
{
// y = the inverse transform of acc + a x b, with b the forward transform of
// x, which b keeps: the product done on the transforms' own pairs in the
// pass that unpacks b (see qvxUnpackMultiplyAddPairs), DC and Nyquist apart.
template <typename T>
void transformMultiplyAddBack(FFTReal<T>& fft, const T* x, T* b, const T* a, const T* acc, T* y)
{
  const int H = fft.getLength() / 2;
  T* pairs = fft.forwardPairs(x);
  const T dc = pairs[0], nyquist = pairs[2 * H];
  qvxUnpackMultiplyAddPairs(pairs, b, a, acc, H);
  b[0] = dc;
  b[H] = nyquist;
  pairs[0] = acc[0] + a[0] * dc;
  pairs[1] = 0;
  pairs[2 * H] = acc[H] + a[H] * nyquist;
  pairs[2 * H + 1] = 0;
  fft.inversePairs(y);
}
} // namespace

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::headBlock(const T* block, int channel, T* y)
{
  const int P = m_headPartitions, Bh = m_headBlock, M = 2 * Bh;
  const T* acc = m_olderAt[channel] ? m_olderAt[channel] : sumOlder(channel, m_fftScratch.data());
  m_olderAt[channel] = nullptr;
  m_olderTimed[channel] = false;

  // The oldest history entry becomes the newest: no spectrum is copied.
  int& front = m_headFront[channel];
  front = front == 0 ? P - 1 : front - 1;
  T* padded = m_padded.data();
  std::memcpy(static_cast<void*>(padded), block, sizeof(T) * static_cast<std::size_t>(Bh));
  T* x = m_headHistory[channel].data() + static_cast<long long>(front) * M;
  transformMultiplyAddBack(*m_pHeadFFT, padded, x, m_headSpectra[channel].data(), acc, y);
}

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::headPart(const T* block, int part, int due, int channel, T* y)
{
  const int Bh = m_headBlock;
  if (!m_olderAt[channel])
    m_olderAt[channel] = sumOlder(channel, m_olderSum[channel].data());
  T* padded = m_padded.data();
  // The samples due, up to `end`, take the block's inputs and taps before
  // it: a transform of twice that many holds their convolution unwrapped.
  const int end = part - N;
  int S = MIN_SHORT_PART, level = 0;
  while (S < 2 * end)
  {
    S *= 2;
    ++level;
  }
  if (level < static_cast<int>(m_shortFFT.size()))
  {
    T* older = m_olderTime[channel].data();
    if (!m_olderTimed[channel])
    {
      m_pHeadFFT->inverse(m_olderAt[channel], older);
      m_olderTimed[channel] = true;
    }
    std::memcpy(static_cast<void*>(padded), block, sizeof(T) * static_cast<std::size_t>(end));
    std::memset(static_cast<void*>(padded + end), 0, sizeof(T) * static_cast<std::size_t>(S - end));
    const T* spectrum = m_shortSpectra[channel].data() + (S - MIN_SHORT_PART);
    transformMultiplyAddBack(*m_shortFFT[static_cast<std::size_t>(level)], padded, m_fftScratch.data(), spectrum,
                             m_shortZeros.data(), y);
    qvxAddInto(y + (end - due), older + (end - due), due);
    return;
  }
  std::memcpy(static_cast<void*>(padded), block, sizeof(T) * static_cast<std::size_t>(part));
  std::memset(static_cast<void*>(padded + part), 0, sizeof(T) * static_cast<std::size_t>(Bh - part));
  // The part's spectrum is not kept: the scratch takes it.
  transformMultiplyAddBack(*m_pHeadFFT, padded, m_fftScratch.data(), m_headSpectra[channel].data(),
                           m_olderAt[channel], y);
}

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::convolveBlock(T* samples, int count, int channel, int channels)
{
  if (channel < 0 || channel > 1)
    return;
  if (count < 0)
    count = 0;
  // A channel run alone sets the channels apart.
  if (m_channelsAlike)
    separateChannels();
  noteChannels(channels);
  convolveChannel(samples, count, channel);
}

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::convolveChannel(T* samples, int count, int channel)
{
  const bool halfRate = m_params.halfRate == QVX_SWITCH_ON;
  const int i = halfRate ? m_half.downsample(samples, count, channel) : count;
  convolveAtRate(samples, i, channel);
  if (halfRate)
    m_half.upsample(samples, i, count, channel);
}

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::separateChannels()
{
  m_channelsAlike = false;
  if (!m_channelOneBehind)
    return;
  m_channelOneBehind = false;
  m_inFifo[1].assign(m_inFifo[0]);
  m_outFifo[1].assign(m_outFifo[0]);
  for (qvxcSampleBuffer<T>* b : {m_headHistory, m_olderSum, m_nextOlder, m_olderTime})
    qvxCopySamples(b[1], b[0]);
  m_headFront[1] = m_headFront[0];
  m_nextBegun[1] = m_nextBegun[0];
  m_olderTimed[1] = m_olderTimed[0];
  // m_olderAt names one of the channel's own sums, or none.
  const T* older = m_olderAt[0];
  m_olderAt[1] = older == m_olderSum[0].data() ? m_olderSum[1].data()
                 : older == m_nextOlder[0].data() ? m_nextOlder[1].data()
                                                  : nullptr;
  for (int k = 0; k < m_tailCount; ++k)
    m_tails[size_t(k)].copyChannel(0, 1);
  m_half.copyChannel(0, 1);
  // Left as they are: processSample's fade-in and groups, which each
  // channel keeps up to date itself.
}

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::noteChannels(int channels)
{
  if (channels < 1)
    channels = 1;
  else if (channels > 2)
    channels = 2;

  if (channels != m_channelCount)
  {
    m_inputRamp[0] = m_inputRamp[1] = 0;
    clearTails();
    clearHead();
    // Both channels start aligned when the count rises; a channel that keeps
    // running when it drops keeps its timing and its tail.
    if (m_channelCount <= 0 || (m_channelCount == 1 && channels == 2))
      resetFifos();
    m_channelCount = channels;
  }
}

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::convolveAtRate(T* samples, int i, int channel)
{
  const int Bh = m_headBlock;
  qvxFifo<T>& in = m_inFifo[channel];
  qvxFifo<T>& out = m_outFifo[channel];
  in.push(samples, i);

  // Blocks are taken from the front in turn and dropped together, so a long
  // call moves its remainder once rather than once per block.
  int taken = 0;
  while (in.fill() - taken >= Bh)
  {
    const T* block = in.data() + taken;
    taken += Bh;
    const int f = out.fill();
    // No impulse yet: the wet stream is silence, with the same timing.
    if (m_partitionCount <= 0)
    {
      out.appendZeros(Bh);
      continue;
    }
    T* y = m_blockOut[channel].data();
    headBlock(block, channel, y);
    // The first half lands on the previous block's, the second on new zeros;
    // samples of it that went out early (from its part) are passed.
    const int at = f - Bh;
    const int gone = at < 0 ? -at : 0;
    qvxAddInto(out.data() + (at + gone), y + gone, Bh - gone);
    out.pushOntoZeros(y + Bh, Bh);
    for (int k = 0; k < m_tailCount; ++k)
      m_tails[size_t(k)].block(channel, block, out.data() + f);
  }
  in.discard(taken);

  // The output stream always holds more than i samples here (it leads by
  // Bh + N less the block under way).
  out.pop(samples, i);
  // Past N samples into a block, its first ones are due: the part so far
  // gives them all they will get from it.
  const int part = in.fill();
  if (part > N && m_partitionCount > 0)
  {
    const int due = std::min(i, part - N);
    T* y = m_partOut[channel].data();
    headPart(in.data(), part, due, channel, y);
    qvxAddInto(samples + (i - due), y + (part - N - due), due);
  }
}

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::process(T** buffers, int frames, int channels)
{
  if (channels > 2)
    channels = 2;
  if (frames < 0)
    frames = 0;
  m_longestBlock = std::max(m_longestBlock, frames);
  const T wet = T(m_wetGain);
  const T dry = T(m_dryGain);
  const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(frames);
  // The same samples on both channels, whose states and partitions are
  // alike: channel 0's run is channel 1's too (one buffer named twice is
  // run twice, as before).
  const bool alike = channels == 2 && m_channelsAlike && m_sameImpulse && buffers[0] != buffers[1] &&
                     (frames == 0 || std::memcmp(buffers[0], buffers[1], bytes) == 0);
  // Channel 1's dry copy grows even while it waits, so that parting later
  // allocates only where a run apart would.
  for (int c = 0; c < channels; ++c)
    m_dry[c].grow(frames);
  for (int c = 0; c < (alike ? 1 : channels); ++c)
    if (frames > 0)
      std::memcpy(static_cast<void*>(m_dry[c].data()), buffers[c], bytes);
  if (alike)
  {
    noteChannels(channels);
    convolveChannel(buffers[0], frames, 0);
    m_channelOneBehind = true;
    // Channel 1's queues grow with channel 0's, in the call that a run apart
    // grows them in: the copy that parts them then fits.
    m_inFifo[1].reserve(m_inFifo[0].capacity());
    m_outFifo[1].reserve(m_outFifo[0].capacity());
    mixInto(buffers[0], m_dry[0].data(), frames, wet, dry);
    if (frames > 0)
      std::memcpy(static_cast<void*>(buffers[1]), buffers[0], bytes);
    return;
  }
  if (m_channelsAlike && channels > 0)
    separateChannels();
  // Both channels through the half-rate stage at once: its filters then
  // step the two side by side.
  if (channels == 2 && m_params.halfRate == QVX_SWITCH_ON && m_half.inStep())
  {
    noteChannels(channels);
    const int i = m_half.downsample(buffers[0], buffers[1], frames);
    convolveAtRate(buffers[0], i, 0);
    convolveAtRate(buffers[1], i, 1);
    m_half.upsample(buffers[0], buffers[1], i, frames);
  }
  else
  {
    for (int c = 0; c < channels; ++c)
      convolveBlock(buffers[c], frames, c, channels);
  }
  for (int c = 0; c < channels; ++c)
    mixInto(buffers[c], m_dry[c].data(), frames, wet, dry);
}

template <typename T, int Q, int log2N, int N>
T qvxcFFTConvolver<T, Q, log2N, N>::processSample(T x, int channel, int channels)
{
  if (!this->m_enabled || channel < 0 || channel > 1) [[unlikely]]
    return 0;
  // No impulse prepared yet: the wet path is silent and nothing advances.
  // (partitionImpulse makes the groups before it counts the partitions.)
  if (m_partitionCount == 0) [[unlikely]]
    return 0;

  // Once at 1 the gain is left alone (x times 1 is x): the ramp done costs
  // no store per sample.
  T& g = m_inputRamp[channel];
  if (g < T(1))
  {
    g = T(g + 0.001);
    x *= g;
  }

  // Read before it is written: the result comes from the previous group,
  // convolved where it was gathered.
  T* slot = m_groupAt[channel];
  const T result = *slot * m_sampleWet;
  *slot++ = x;
  m_groupAt[channel] = slot;
  if (slot == m_groupEnd[channel])
    endGroup(channel, channels);
  return result;
}

template <typename T, int Q, int log2N, int N>
void qvxcFFTConvolver<T, Q, log2N, N>::endGroup(int channel, int channels)
{
  convolveBlock(m_group[channel].data(), B, channel, channels);
  m_groupAt[channel] = m_group[channel].data();
}

template <typename T, int Q>
Xi_fftconv<T, Q>* createFFTConvolver(int order)
{
  switch (order)
  {
  case 8: return new qvxcFFTConvolver<T, Q, 8, 256>();
  case 9: return new qvxcFFTConvolver<T, Q, 9, 512>();
  case 10: return new qvxcFFTConvolver<T, Q, 10, 1024>();
  case 11: return new qvxcFFTConvolver<T, Q, 11, 2048>();
  case 12: return new qvxcFFTConvolver<T, Q, 12, 4096>();
  case 13: return new qvxcFFTConvolver<T, Q, 13, 8192>();
  case 14: return new qvxcFFTConvolver<T, Q, 14, 16384>();
  default: return new qvxcFFTConvolver<T, Q, 7, 128>();
  }
}

#define QVX_FFT_CONVOLVER_DEFINE(T, Q, L, N) template class qvxcFFTConvolver<T, Q, L, N>;
QVX_FFT_CONVOLVER_INSTANCES(QVX_FFT_CONVOLVER_DEFINE)
#undef QVX_FFT_CONVOLVER_DEFINE

template Xi_fftconv<float, 0>* createFFTConvolver<float, 0>(int order);
template Xi_fftconv<double, 1>* createFFTConvolver<double, 1>(int order);
