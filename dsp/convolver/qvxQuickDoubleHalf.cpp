#include "dsp/convolver/qvxQuickDoubleHalf.h"

#include <cstring>

#include "dsp/resampling/qvxRunSameRounding.h"
#include "dsp/filters/qvxcHeldSteps.h"
#include "dsp/resampling/qvxcSecondOrderBlock.h"

template <typename T, int Q>
qvxQuickDoubleHalf<T, Q>::qvxQuickDoubleHalf()
  : m_upPair(4, false), m_downPair(4, false), m_filter(qvxcGenfilter<T, Q>::typeEq, T(44100)),
    m_pending{0, 0}, m_last{0, 0}, m_pendingFlag{true, true}, m_owedFlag{false, false}
{
  // Asked for 22050 Hz; the filter's own limit brings the corner to 0.49 x 44100.
  m_filter.setupLP(T(44100), T(22050), T(0.7f));
}

template <typename T, int Q>
void qvxQuickDoubleHalf<T, Q>::clearHistory()
{
  m_upPair.reset();
  m_downPair.reset();
  m_filter.clearHistory();
  for (int c = 0; c < 2; ++c)
    m_pending[c] = m_last[c] = T(0);
}

template <typename T, int Q>
void qvxQuickDoubleHalf<T, Q>::copyChannel(int from, int to)
{
  m_upPair.copyChannel(from, to);
  m_downPair.copyChannel(from, to);
  auto& p = m_filter.m_proc;
  for (T* history : {p.x1, p.x2, p.y1, p.y2, p.carry})
    history[to] = history[from];
  m_pending[to] = m_pending[from];
  m_last[to] = m_last[from];
  m_pendingFlag[to] = m_pendingFlag[from];
  m_owedFlag[to] = m_owedFlag[from];
}

template <typename T, int Q>
void qvxQuickDoubleHalf<T, Q>::lowPass(T* values, int i, int channel)
{
  qvxRunSameRounding([&] { qvxRunSecondOrderBlock(m_filter.m_proc, values, i, channel); });
}

template <typename T, int Q>
void qvxQuickDoubleHalf<T, Q>::lowPass(T* v0, T* v1, int i)
{
  qvxRunSameRounding([&] { qvxRunSecondOrderPair(m_filter.m_proc, v0, v1, i); });
}

template <typename T, int Q>
int qvxQuickDoubleHalf<T, Q>::downsample(T* samples, int count, int channel)
{
  if (count <= 0)
    return 0;
  int produced = 0;
  int next = 0;   // next unread input sample
  if (m_pendingFlag[channel])
  {
    const T first = m_downPair.process(m_pending[channel], channel);
    const T second = m_downPair.process(samples[0], channel);
    samples[produced++] = T(0.5) * (first + second);
    next = 1;
  }
  // The whole pairs through the filter and averaged in one pass: each
  // average lands at or before the first of the two it reads.
  const int pairs = (count - next) / 2;
  m_downPair.decimateBlock(samples + next, samples + produced, pairs, channel);
  produced += pairs;
  next += 2 * pairs;
  // A sample left without a partner waits, unfiltered, for the next call.
  m_pendingFlag[channel] = next < count;
  if (m_pendingFlag[channel])
    m_pending[channel] = samples[next];
  return produced;
}

template <typename T, int Q>
void qvxQuickDoubleHalf<T, Q>::upsample(T* samples, int i, int count, int channel)
{
  if (count <= 0)
    return;
  lowPass(samples, i, channel);

  // Every half-rate value is output twice; an owed copy of the previous call's
  // last value comes first, and a last value with one copy here owes the
  // next call the other.
  const int lead = m_owedFlag[channel] ? 1 : 0;
  const T owed = m_last[channel];
  const T newest = i > 0 ? samples[i - 1] : owed;
  const int pairs = (count - lead) / 2;
  const int single = (count - lead) & 1;
  if (i > 0 && pairs + single == i)
  {
    // The values move to the end of the block, and the pairs grow from its
    // start: the pair of value k ends before value k + 1.
    std::memmove(samples + (count - i), samples, size_t(i) * sizeof(T));
    const T* values = samples + (count - i);
    if (lead)
      samples[0] = m_upPair.process(owed, channel);
    m_upPair.repeatBlock(values, samples + lead, pairs, channel);
    if (single)
      samples[count - 1] = m_upPair.process(values[i - 1], channel);
  }
  else
  {
    // Counts the downsample call cannot have asked for: filled from the end
    // so the expansion works in place (position p reads value (p - lead) / 2,
    // never a later position); a count beyond 2i + lead repeats the last.
    for (int p = count - 1; p >= lead; --p)
    {
      int k = (p - lead) / 2;
      if (k >= i)
        k = i - 1;
      samples[p] = k >= 0 ? samples[k] : owed;
    }
    if (lead)
      samples[0] = owed;
    m_upPair.processBlock(samples, count, channel);
  }
  m_owedFlag[channel] = single != 0;
  m_last[channel] = newest;
}

template <typename T, int Q>
int qvxQuickDoubleHalf<T, Q>::downsample(T* s0, T* s1, int count)
{
  if (count <= 0)
    return 0;
  T* samples[2] = {s0, s1};
  int produced = 0;
  int next = 0;
  if (m_pendingFlag[0])
  {
    for (int c = 0; c < 2; ++c)
    {
      const T first = m_downPair.process(m_pending[c], c);
      const T second = m_downPair.process(samples[c][0], c);
      samples[c][0] = T(0.5) * (first + second);
    }
    produced = next = 1;
  }
  const int pairs = (count - next) / 2;
  m_downPair.decimateBlockStereo(s0 + next, s1 + next, s0 + produced, s1 + produced, pairs);
  produced += pairs;
  next += 2 * pairs;
  for (int c = 0; c < 2; ++c)
  {
    m_pendingFlag[c] = next < count;
    if (m_pendingFlag[c])
      m_pending[c] = samples[c][next];
  }
  return produced;
}

template <typename T, int Q>
void qvxQuickDoubleHalf<T, Q>::upsample(T* s0, T* s1, int i, int count)
{
  const int lead = m_owedFlag[0] ? 1 : 0;
  const int pairs = (count - lead) / 2;
  const int single = (count - lead) & 1;
  // The stereo pass serves the counts a stereo downsample asks for; others
  // go channel by channel.
  if (count <= 0 || i <= 0 || pairs + single != i)
  {
    upsample(s0, i, count, 0);
    upsample(s1, i, count, 1);
    return;
  }
  T* samples[2] = {s0, s1};
  const T* values[2];
  lowPass(s0, s1, i);
  for (int c = 0; c < 2; ++c)
  {
    T* x = samples[c];
    const T owed = m_last[c];
    m_last[c] = x[i - 1];
    std::memmove(x + (count - i), x, size_t(i) * sizeof(T));
    values[c] = x + (count - i);
    if (lead)
      x[0] = m_upPair.process(owed, c);
  }
  m_upPair.repeatBlockStereo(values[0], values[1], s0 + lead, s1 + lead, pairs);
  for (int c = 0; c < 2; ++c)
  {
    if (single)
      samples[c][count - 1] = m_upPair.process(values[c][i - 1], c);
    m_owedFlag[c] = single != 0;
  }
}

template class qvxQuickDoubleHalf<float, 0>;
template class qvxQuickDoubleHalf<double, 1>;
