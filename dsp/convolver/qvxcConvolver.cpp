#include "dsp/convolver/qvxcConvolver.h"

#include "base/core/qvxSampleUtil.h"
#include "dsp/convolver/qvxResample.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "dsp/soundfiles/qvxmmFileHandling.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

// The dot product of the direct sum: SIMD lanes with several accumulators, so
// the order of the additions differs from a plain loop's by rounding only. The
// widest instruction set the processor offers is chosen once.
namespace
{

// SSE2 is part of x86_64 itself.
float dotSse(const float* a, const float* b, int n)
{
  __m128 s0 = _mm_setzero_ps(), s1 = _mm_setzero_ps(), s2 = _mm_setzero_ps(), s3 = _mm_setzero_ps();
  int i = 0;
  for (; i + 16 <= n; i += 16)
  {
    s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
    s1 = _mm_add_ps(s1, _mm_mul_ps(_mm_loadu_ps(a + i + 4), _mm_loadu_ps(b + i + 4)));
    s2 = _mm_add_ps(s2, _mm_mul_ps(_mm_loadu_ps(a + i + 8), _mm_loadu_ps(b + i + 8)));
    s3 = _mm_add_ps(s3, _mm_mul_ps(_mm_loadu_ps(a + i + 12), _mm_loadu_ps(b + i + 12)));
  }
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, _mm_add_ps(_mm_add_ps(s0, s1), _mm_add_ps(s2, s3)));
  float s = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
  for (; i < n; ++i)
    s += a[i] * b[i];
  return s;
}

double dotSse(const double* a, const double* b, int n)
{
  __m128d s0 = _mm_setzero_pd(), s1 = _mm_setzero_pd(), s2 = _mm_setzero_pd(), s3 = _mm_setzero_pd();
  int i = 0;
  for (; i + 8 <= n; i += 8)
  {
    s0 = _mm_add_pd(s0, _mm_mul_pd(_mm_loadu_pd(a + i), _mm_loadu_pd(b + i)));
    s1 = _mm_add_pd(s1, _mm_mul_pd(_mm_loadu_pd(a + i + 2), _mm_loadu_pd(b + i + 2)));
    s2 = _mm_add_pd(s2, _mm_mul_pd(_mm_loadu_pd(a + i + 4), _mm_loadu_pd(b + i + 4)));
    s3 = _mm_add_pd(s3, _mm_mul_pd(_mm_loadu_pd(a + i + 6), _mm_loadu_pd(b + i + 6)));
  }
  alignas(16) double lanes[2];
  _mm_store_pd(lanes, _mm_add_pd(_mm_add_pd(s0, s1), _mm_add_pd(s2, s3)));
  double s = lanes[0] + lanes[1];
  for (; i < n; ++i)
    s += a[i] * b[i];
  return s;
}

// Multiply and add stay separate instructions (no FMA), as everywhere else in
// the build, so the engines round alike on every processor.
__attribute__((target("avx"))) float dotAvx(const float* a, const float* b, int n)
{
  __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps(), s2 = _mm256_setzero_ps(), s3 = _mm256_setzero_ps();
  int i = 0;
  for (; i + 32 <= n; i += 32)
  {
    s0 = _mm256_add_ps(s0, _mm256_mul_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i)));
    s1 = _mm256_add_ps(s1, _mm256_mul_ps(_mm256_loadu_ps(a + i + 8), _mm256_loadu_ps(b + i + 8)));
    s2 = _mm256_add_ps(s2, _mm256_mul_ps(_mm256_loadu_ps(a + i + 16), _mm256_loadu_ps(b + i + 16)));
    s3 = _mm256_add_ps(s3, _mm256_mul_ps(_mm256_loadu_ps(a + i + 24), _mm256_loadu_ps(b + i + 24)));
  }
  const __m256 s = _mm256_add_ps(_mm256_add_ps(s0, s1), _mm256_add_ps(s2, s3));
  const __m128 h = _mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1));
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, h);
  float r = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
  for (; i < n; ++i)
    r += a[i] * b[i];
  return r;
}

__attribute__((target("avx"))) double dotAvx(const double* a, const double* b, int n)
{
  __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(), s2 = _mm256_setzero_pd(), s3 = _mm256_setzero_pd();
  int i = 0;
  for (; i + 16 <= n; i += 16)
  {
    s0 = _mm256_add_pd(s0, _mm256_mul_pd(_mm256_loadu_pd(a + i), _mm256_loadu_pd(b + i)));
    s1 = _mm256_add_pd(s1, _mm256_mul_pd(_mm256_loadu_pd(a + i + 4), _mm256_loadu_pd(b + i + 4)));
    s2 = _mm256_add_pd(s2, _mm256_mul_pd(_mm256_loadu_pd(a + i + 8), _mm256_loadu_pd(b + i + 8)));
    s3 = _mm256_add_pd(s3, _mm256_mul_pd(_mm256_loadu_pd(a + i + 12), _mm256_loadu_pd(b + i + 12)));
  }
  const __m256d s = _mm256_add_pd(_mm256_add_pd(s0, s1), _mm256_add_pd(s2, s3));
  const __m128d h = _mm_add_pd(_mm256_castpd256_pd128(s), _mm256_extractf128_pd(s, 1));
  alignas(16) double lanes[2];
  _mm_store_pd(lanes, h);
  double r = lanes[0] + lanes[1];
  for (; i < n; ++i)
    r += a[i] * b[i];
  return r;
}

const bool haveAvx = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx") != 0;
}();

inline float dot(const float* a, const float* b, int n)
{
  return haveAvx ? dotAvx(a, b, n) : dotSse(a, b, n);
}
inline double dot(const double* a, const double* b, int n)
{
  return haveAvx ? dotAvx(a, b, n) : dotSse(a, b, n);
}

// The silence value of the dB scale: no threshold at all.
constexpr float kSilenceDb = -3.4028235e38f;
} // namespace

template <typename T, int Q>
qvxcConvolver<T, Q>::qvxcConvolver() : m_outputShelf(1, T(44100))
{
}

template <typename T, int Q>
qvxcConvolver<T, Q>::qvxcConvolver(const wxString& path, float targetRate, float thresholdDb)
  : m_outputShelf(1, T(44100))
{
  // Loads run under the engine lock: the message box is posted, never waited for.
  qvxMessageNoWaitZone noWait;
  bool loaded = false;
  try
  {
    loaded = load(path, targetRate, thresholdDb);
  }
  catch (const std::bad_alloc&)
  {
    QVX_LOG(QVX_LOG_ERROR, "Not enough memory for the impulse");
    clear();
  }
  if (!loaded)
    QVX_LOG(QVX_LOG_ERROR, "Could not open file");
}

// A file that can't be opened has been reported by the file layer with its
// reason; one that opens but can't serve is reported here.
template <typename T, int Q>
bool qvxcConvolver<T, Q>::load(const wxString& path, float targetRate, float thresholdDb)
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
    prepareImpulse(samples.get(), frames, channels, float(fileRate), targetRate, thresholdDb);
  else
  {
    const std::vector<T> wide(samples.get(), samples.get() + size_t(frames) * size_t(channels));
    samples.reset();
    prepareImpulse(wide.data(), frames, channels, float(fileRate), targetRate, thresholdDb);
  }
  return true;
}

template <typename T, int Q>
qvxcConvolver<T, Q>::~qvxcConvolver() = default;

template <typename T, int Q>
void qvxcConvolver<T, Q>::clear()
{
  for (int c = 0; c < 2; ++c)
  {
    m_taps[c].reset();
    m_impulse[c].reset();
    m_history[c].reset();
    m_writePos[c] = 0;
    m_blockFill[c] = 0;
  }
  m_tail.reset();
  m_length = 0;
  m_directLength = 0;
}

template <typename T, int Q>
T qvxcConvolver<T, Q>::tap(int channel, int index) const
{
  if (index < 0 || index >= m_length)
    return T(0);
  return m_taps[channel != 0][index];
}

template <typename T, int Q>
void qvxcConvolver<T, Q>::prepareImpulse(const T* samples, int frames, int channels, float fileRate,
                                         float targetRate, float thresholdDb)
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
    if (channels == 1)
      work[0][i] = work[1][i] = shelf.processSecondOrder(samples[i], 0);
    else
    {
      work[0][i] = shelf.processSecondOrder(samples[2 * i], 0);
      work[1][i] = shelf.processSecondOrder(samples[2 * i + 1], 1);
    }
  }

  const T lin = thresholdDb == kSilenceDb ? T(0) : T(std::exp(double(thresholdDb) / double(8.656f)));
  auto above = [&](int i) { return std::fabs(work[0][i]) > lin || std::fabs(work[1][i]) > lin; };
  int first = 0;
  while (first < frames && !above(first))
    ++first;
  int last = frames - 1;
  while (last >= first && !above(last))
    --last;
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
    const int64_t taps = resampler.resampledLength(n);
    if (taps < 2 || taps > kMaxTaps)
    {
      QVX_LOG(QVX_LOG_ERROR, "Impulse of %d samples at %g Hz can't be taken to %g Hz", n, double(fileRate),
              double(targetRate));
      return;
    }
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
    const double w = (a + std::fabs(s)) / 2;
    const T scale = w != 0 ? T(1.0 / w) : T(1);
    m_taps[c].reset(new T[size_t(n)]);
    for (int i = 0; i < n; ++i)
      m_taps[c][i] = qvxFlushDenormal(T(work[c][i] * scale));
  }

  m_length = n;
  m_directLength = n > kSplitAbove ? kHeadLength : n;
  const int d = m_directLength;
  for (int c = 0; c < 2; ++c)
  {
    m_impulse[c].reset(new T[size_t(d)]);
    for (int j = 0; j < d; ++j)
      m_impulse[c][j] = m_taps[c][d - 1 - j];
    m_history[c].reset(new T[size_t(2 * d)]());
  }

  if (n > d)
  {
    m_tail = std::make_unique<Tail>();
    // A wet gain of 22050 / rate: at 22050 Hz the tail keeps the taps' scale.
    m_tail->partitionImpulse(m_taps[0].get() + d, m_taps[1].get() + d, n - d, 22050.0f);
    m_tail->m_fftScratch.grow(kFftLength);
    m_spectrumOut.allocate(kFftLength);
    for (int c = 0; c < 2; ++c)
    {
      m_blockIn[c].allocate(kHeadLength);
      m_blockOut[c].allocate(kHeadLength);
      m_overlap[c].allocate(kHeadLength);
    }
  }
}

// Taps D.. of input x: the tail convolution of the input delayed by one
// block, so the result for the block being played was complete when the
// previous block had been gathered.
template <typename T, int Q>
T qvxcConvolver<T, Q>::tailSample(int c, T x)
{
  int& fill = m_blockFill[c];
  const T y = m_blockOut[c][fill];
  m_blockIn[c][fill] = x;
  if (++fill == kHeadLength)
  {
    fill = 0;
    m_tail->pushInputBlock(m_blockIn[c].data(), c, kHeadLength);
    T* out = m_spectrumOut.data();
    m_tail->accumulatePartitions(out, c);
    T* play = m_blockOut[c].data();
    T* overlap = m_overlap[c].data();
    for (int k = 0; k < kHeadLength; ++k)
    {
      play[k] = out[k] + overlap[k];
      overlap[k] = out[kHeadLength + k];
    }
    // Past its own partitions the FFT convolver keeps a tail of long ones,
    // whose finished samples join the block's second half as they do in the
    // convolver's own block routine; without them a long impulse would end
    // early.
    if (m_tail->m_tail.active())
      m_tail->m_tail.block(c, m_blockIn[c].data(), overlap);
  }
  return y;
}

template <typename T, int Q>
void qvxcConvolver<T, Q>::rest()
{
  for (int c = 0; c < 2; ++c)
  {
    if (m_history[c])
      std::fill(m_history[c].get(), m_history[c].get() + 2 * m_directLength, T(0));
    m_writePos[c] = 0;
    m_blockFill[c] = 0;
    qvxZeroSamples(m_blockIn[c]);
    qvxZeroSamples(m_blockOut[c]);
    qvxZeroSamples(m_overlap[c]);
  }
  if (m_tail)
    m_tail->reset();
  m_outputShelf.clearHistory();
}

template <typename T, int Q>
void qvxcConvolver<T, Q>::process(T* buffer, int count, int channel)
{
  const int c = channel != 0;
  const int d = m_directLength;
  if (d == 0)
    return;
  T* history = m_history[c].get();
  const T* impulse = m_impulse[c].get();
  int p = m_writePos[c];
  for (int i = 0; i < count; ++i)
  {
    const T x = buffer[i];
    history[p] = x;
    history[p + d] = x;
    // Slots p + 1 .. p + d: the last d inputs, oldest first, meeting the
    // reversed taps so the newest input meets the first tap.
    T y = dot(impulse, history + p + 1, d);
    if (++p == d)
      p = 0;
    if (m_tail)
      y += tailSample(c, x);
    buffer[i] = m_outputShelf.processSecondOrder(y, c);
  }
  m_writePos[c] = p;
}

template class qvxcConvolver<float, 0>;
template class qvxcConvolver<double, 1>;
