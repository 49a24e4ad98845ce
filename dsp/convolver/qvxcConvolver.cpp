/*
 * Turns an impulse file into per-channel taps and convolves audio with them in place, then runs
 * the result through an output shelf filter. Loading reads the file, then prepareImpulse filters,
 * trims, resamples and levels the samples. The tap count picks the engine: up to kSplitAbove taps
 * a direct dot product over a history ring, above it partitioned plans with a follower per channel
 * that chooses between them. m_split records that choice, and both process overloads branch on it.
 * Filter and convolution state carry over from call to call until rest or clear.
 */
#include "dsp/convolver/qvxcConvolver.h"

#include "base/core/qvxSampleUtil.h"
#include "dsp/convolver/qvxDot.h"
#include "dsp/convolver/qvxResample.h"
#include "dsp/resampling/qvxRunSameRounding.h"
#include "dsp/filters/qvxcHeldSteps.h"
#include "dsp/resampling/qvxcSecondOrderBlock.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "dsp/soundfiles/qvxmmFileHandling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace
{
// The silence value of the dB scale: no threshold at all.
constexpr float kSilenceDb = -3.4028235e38f;
} // namespace

template <typename T, int Q>
qvxcConvolver<T, Q>::qvxcConvolver() : m_outputShelf(1, T(44100))
{
}

template <typename T, int Q>
qvxcConvolver<T, Q>::qvxcConvolver(const wxString& path, float targetRate, float thresholdDb, int period,
                                   int shortestPeriod)
  : m_outputShelf(1, T(44100))
{
  // Loads run under the engine lock: the message box is posted, never waited for.
  qvxMessageNoWaitZone noWait;
  // Stays false when load throws, so the check below relies on m_lackedMemory to keep a memory
  // failure from being logged a second time as an open failure.
  bool loaded = false;
  try
  {
    loaded = load(path, targetRate, thresholdDb, period, shortestPeriod);
  }
  catch (const std::bad_alloc&)
  {
    QVX_LOG(QVX_LOG_ERROR, "Not enough memory for the impulse %s", static_cast<const char*>(path.utf8_str()));
    // An allocation can fail halfway through prepareImpulse, so whatever was already built is
    // dropped. The flag is set afterwards and clear doesn't touch it.
    clear();
    m_lackedMemory = true;
  }
  if (!loaded && !m_lackedMemory)
    QVX_LOG(QVX_LOG_ERROR, "Could not open file");
}

// A file that can't be opened has been reported by the file layer with its
// reason; one that opens but can't serve is reported here.
template <typename T, int Q>
bool qvxcConvolver<T, Q>::load(const wxString& path, float targetRate, float thresholdDb, int period,
                               int shortestPeriod)
{
  qvxmmFileHandling file(path, qvxmmFileHandling::MODE_RIFF, false);
  if (!file.isOpen())
    return false;
  const std::string name(path.utf8_str());
  const int channels = file.getChannels();
  const int fileRate = file.getSampleRate();
  if (channels != 1 && channels != 2)
  {
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
               "The impulse file %s\nhas %d channels; only mono and stereo files can be used.", name.c_str(),
               channels);
    return false;
  }
  if (fileRate <= 0)
  {
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "The impulse file %s\nhas no usable sample rate.", name.c_str());
    return false;
  }
  int frames = 0;
  std::unique_ptr<float[]> samples(file.readData(kMaxFileFrames, &frames, qvxmmFileHandling::CHUNK_DATA));
  if (!samples || frames <= 0)
  {
    QVX_LOG(QVX_LOG_VERBOSE, "No impulse file loaded.");
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "The impulse file %s\nholds no sample data.", name.c_str());
    return false;
  }
  QVX_LOG(QVX_LOG_VERBOSE, "Loading impulse file with %d impulses.", frames);
  if constexpr (std::is_same_v<T, float>)
    prepareImpulse(samples.get(), frames, channels, float(fileRate), targetRate, thresholdDb, period, shortestPeriod);
  else
  {
    // The file layer delivers floats, so the double engine widens a copy. The float block is
    // released before prepareImpulse allocates its work buffers, to keep the peak memory down.
    const std::vector<T> wide(samples.get(), samples.get() + size_t(frames) * size_t(channels));
    samples.reset();
    prepareImpulse(wide.data(), frames, channels, float(fileRate), targetRate, thresholdDb, period,
                   shortestPeriod);
  }
  // True means the file was read, not that taps exist: prepareImpulse can still return early with
  // an empty impulse.
  return true;
}

template <typename T, int Q>
qvxcConvolver<T, Q>::~qvxcConvolver() = default;

// Brings the object back to the state without an impulse. With m_split false and m_directLength 0,
// process then returns with its buffer unchanged.
template <typename T, int Q>
void qvxcConvolver<T, Q>::clear()
{
  for (int c = 0; c < 2; ++c)
  {
    m_taps[c].reset();
    m_impulse[c].reset();
    m_history[c].reset();
    m_writePos[c] = 0;
  }
  m_split = false;
  m_twoPlans = false;
  for (qvxPartitionedConvolver<T>& plan : m_plans)
    plan.prepare(nullptr, nullptr, 0, kDefaultPeriod);
  for (qvxPlanFollower& f : m_follow)
    f.start(false, 0);
  m_length = 0;
  m_directLength = 0;
}

// Taps are read in time order after trimming, resampling and levelling. Any nonzero channel means
// the second one, and an index outside the impulse reads as zero.
template <typename T, int Q>
T qvxcConvolver<T, Q>::tap(int channel, int index) const
{
  if (index < 0 || index >= m_length)
    return T(0);
  return m_taps[channel != 0][index];
}

// Starts from clear and sets m_length only once the taps are final, so every early return leaves
// an empty convolver.
template <typename T, int Q>
void qvxcConvolver<T, Q>::prepareImpulse(const T* samples, int frames, int channels, float fileRate,
                                         float targetRate, float thresholdDb, int period, int shortestPeriod)
{
  clear();
  if (!samples || frames <= 0 || (channels != 1 && channels != 2))
    return;

  // The local shelf works at the file's rate, the output shelf at the target
  // rate; at 0 dB both pass the signal apart from flushing.
  qvxcGenfilter<T, Q> shelf(1, T(44100));
  shelf.setupLS(T(fileRate), T(450), T(-0.0f), T(0.7f));
  m_outputShelf.setupLS(T(targetRate), T(450), T(0), T(0.7f));

  qvxcSampleBuffer<T> work[2];
  for (qvxcSampleBuffer<T>& w : work)
    w.allocate(frames);
  for (int i = 0; i < frames; ++i)
  {
    // A mono file runs through the shelf once and fills both channels; stereo frames are
    // interleaved and use a separate filter state per channel.
    if (channels == 1)
      work[0][i] = work[1][i] = shelf.processSecondOrder(samples[i], 0);
    else
    {
      work[0][i] = shelf.processSecondOrder(samples[2 * i], 0);
      work[1][i] = shelf.processSecondOrder(samples[2 * i + 1], 1);
    }
  }

  // A threshold of -60 dB gives exp(-6.93), about 0.001. The silence value gives 0, and as the
  // comparison is strict, only exact zeros are then trimmed.
  const T lin = thresholdDb == kSilenceDb ? T(0) : T(std::exp(double(thresholdDb) / double(8.656f)));
  auto above = [&](int i) { return std::fabs(work[0][i]) > lin || std::fabs(work[1][i]) > lin; };
  // One range serves both channels, since a sample counts when either is above the threshold; that
  // keeps them aligned in time. With 10 frames and the outermost loud ones at 3 and 7, n becomes 5
  // and the data moves down by 3.
  int first = 0;
  while (first < frames && !above(first))
    ++first;
  int last = frames - 1;
  while (last >= first && !above(last))
    --last;
  // Fewer than two samples left, or none above the threshold (first then equals frames), gives no
  // impulse.
  if (!(first < last))
    return;

  int n = last - first + 1;
  QVX_LOG(QVX_LOG_VERBOSE, "Triming impulse file to %d samples", n);
  if (first > 0)
    for (qvxcSampleBuffer<T>& w : work)
      std::memmove(static_cast<void*>(w.data()), w.data() + first, sizeof(T) * size_t(n));

  const qvxResample<T, Q> resampler(fileRate, targetRate);
  if (fileRate != targetRate && resampler.converts())
  {
    // The length is checked in 64 bits before any resampling, so that it is known to lie within 2
    // .. kMaxTaps.
    const int64_t taps = resampler.resampledLength(n);
    if (taps < 2 || taps > kMaxTaps)
    {
      QVX_LOG(QVX_LOG_ERROR, "Impulse of %d samples at %g Hz can't be taken to %g Hz", n, double(fileRate),
              double(targetRate));
      return;
    }
    // n must keep the old length until both channels are converted, as the second call still reads
    // n input samples.
    int resampled = n;
    for (qvxcSampleBuffer<T>& w : work)
      resampler.resample(w, n, &resampled);
    n = resampled;
  }

  for (int c = 0; c < 2; ++c)
  {
    // Summed in double so both engines level alike.
    double s = 0, a = 0;
    for (int i = 0; i < n; ++i)
    {
      s += double(work[c][i]);
      a += std::fabs(double(work[c][i]));
    }
    // This is the larger of the positive sum and the negative sum's magnitude. Taps 0.5, -0.25,
    // 0.25 give s = 0.5, a = 1 and w = 0.75, so the scale is 1.333. Each channel is levelled by
    // itself, and an all-zero one keeps scale 1.
    const double w = (a + std::fabs(s)) / 2;
    const T scale = w != 0 ? T(1.0 / w) : T(1);
    m_taps[c].reset(new T[size_t(n)]);
    for (int i = 0; i < n; ++i)
      m_taps[c][i] = qvxFlushDenormal(T(work[c][i] * scale));
  }

  m_length = n;
  if (n > kSplitAbove)
  {
    m_split = true;
    m_plans[0].prepare(m_taps[0].get(), m_taps[1].get(), n, period);
    if (shortestPeriod > 0 && shortestPeriod < period)
    {
      m_plans[1].prepare(m_taps[0].get(), m_taps[1].get(), n, shortestPeriod);
      // A shorter period need not yield a shorter block. Two plans are kept only if the second's
      // block really is smaller; otherwise it is emptied again below.
      m_twoPlans = m_plans[1].block() < m_plans[0].block();
    }
    if (m_twoPlans)
      m_feed.allocate(kFeedPiece);
    else
      m_plans[1].prepare(nullptr, nullptr, 0, kDefaultPeriod);
    // Past the taps and a few of the longer blocks, a plan fed afresh holds
    // nothing of what it held before.
    for (qvxPlanFollower& f : m_follow)
      f.start(m_twoPlans, int64_t(n) + 4 * int64_t(m_plans[0].block()));
    return;
  }
  const int d = n;
  m_directLength = d;
  for (int c = 0; c < 2; ++c)
  {
    // The taps are stored backwards, t0 t1 t2 as t2 t1 t0, so that the dot product runs upwards
    // through both arrays. The history is twice as long and starts zeroed.
    m_impulse[c].reset(new T[size_t(d)]);
    for (int j = 0; j < d; ++j)
      m_impulse[c][j] = m_taps[c][d - 1 - j];
    m_history[c].reset(new T[size_t(2 * d)]());
  }
}

// Forgets the signal but keeps the taps and plans, so the next process call starts from silence
// with the same impulse.
template <typename T, int Q>
void qvxcConvolver<T, Q>::rest()
{
  for (int c = 0; c < 2; ++c)
  {
    if (m_history[c])
      std::fill(m_history[c].get(), m_history[c].get() + 2 * m_directLength, T(0));
    m_writePos[c] = 0;
  }
  for (qvxPartitionedConvolver<T>& plan : m_plans)
    plan.clear();
  for (qvxPlanFollower& f : m_follow)
    f.rest();
  m_outputShelf.clearHistory();
}

template <typename T, int Q>
void qvxcConvolver<T, Q>::process(T* buffer, int count, int channel)
{
  const int c = channel != 0;
  if (m_split)
  {
    convolvePlans(buffer, count, c);
    qvxRunSameRounding([&] { qvxRunSecondOrderBlock(m_outputShelf.m_proc, buffer, count, c); });
    return;
  }
  const int d = m_directLength;
  if (d == 0)
    return;
  T* history = m_history[c].get();
  const T* impulse = m_impulse[c].get();
  int p = m_writePos[c];
  for (int i = 0; i < count; ++i)
  {
    // Each input is written twice, d apart, so the last d inputs always lie in one unbroken
    // stretch. With d = 4 and p = 1, slots 2 to 5 are read: 5 is the newest and 4 repeats slot 0.
    // The highest slot touched is 2d - 1.
    const T x = buffer[i];
    history[p] = x;
    history[p + d] = x;
    // Slots p + 1 .. p + d: the last d inputs, oldest first, meeting the
    // reversed taps so the newest input meets the first tap.
    const T y = qvxDot(impulse, history + p + 1, d);
    if (++p == d)
      p = 0;
    buffer[i] = m_outputShelf.processSecondOrder(y, c);
  }
  m_writePos[c] = p;
}

template <typename T, int Q>
void qvxcConvolver<T, Q>::process(T* left, T* right, int count)
{
  if (!m_split)
  {
    process(left, count, 0);
    process(right, count, 1);
    return;
  }
  convolvePlans(left, count, 0);
  convolvePlans(right, count, 1);
  qvxRunSameRounding([&] { qvxRunSecondOrderPair(m_outputShelf.m_proc, left, right, count); });
}

// Runs one channel through the plan its follower has playing, in place. Each channel has its own
// follower, so the two can be processed in separate calls.
template <typename T, int Q>
void qvxcConvolver<T, Q>::convolvePlans(T* buffer, int count, int c)
{
  qvxPlanFollower& follow = m_follow[c];
  // Plan 0, with the longer blocks, is asked for when the call fills at least one of its blocks;
  // shorter calls ask for plan 1.
  follow.beginCall(count >= m_plans[0].block() ? 0 : 1);
  if (follow.feedsWaiting())
  {
    // The waiting plan gets the same input so that its history is filled before it takes over.
    // This must come before the playing plan overwrites buffer. It works on copies in m_feed,
    // whose output is dropped, in pieces because m_feed holds only kFeedPiece samples.
    qvxPartitionedConvolver<T>& waiting = m_plans[follow.waiting()];
    for (int from = 0; from < count; from += kFeedPiece)
    {
      const int n = std::min(kFeedPiece, count - from);
      std::memcpy(static_cast<void*>(m_feed.data()), buffer + from, sizeof(T) * size_t(n));
      waiting.process(m_feed.data(), n, c);
    }
  }
  m_plans[follow.playing()].process(buffer, count, c);
  follow.endCall(count);
}

// The member templates are defined in this source file, so other files can link only against the
// pairs instantiated here; a new pair needs its own line.
template class qvxcConvolver<float, 0>;
template class qvxcConvolver<double, 1>;
