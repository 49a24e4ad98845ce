// Reading an impulse file into a convolver.
#include "dsp/convolver/qvxcFFTConvolver.h"

#include "dsp/convolver/qvxImpulseCache.h"
#include "dsp/convolver/qvxImpulsePreparation.h"
#include "dsp/convolver/qvxResample.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "dsp/soundfiles/qvxStoredPath.h"
#include "dsp/soundfiles/qvxmmFileHandling.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace
{
// The name field up to its first zero byte (all 256 bytes when it holds none).
// Names are UTF-8; a field that is not is read as Latin-1.
wxString storedName(const qvxcFFTConvolverParams& params)
{
  const size_t length = strnlen(params.impulseFile, sizeof params.impulseFile);
  wxString name = wxString::FromUTF8(params.impulseFile, length);
  if (name.empty() && length > 0)
    name = wxString::From8BitData(params.impulseFile, length);
  return name;
}

template <typename T> std::unique_ptr<T[]> widen(std::unique_ptr<float[]> samples, size_t count)
{
  if constexpr (std::is_same_v<T, float>)
  {
    (void)count;
    return samples;
  }
  else
  {
    std::unique_ptr<T[]> wide(new T[count]);
    for (size_t i = 0; i < count; ++i)
      wide[i] = static_cast<T>(samples[i]);
    return wide;
  }
}

// Reads path and prepares it for targetRate into `prepared`. Everything the
// header says is checked before the samples are read, and nothing of the
// convolver is touched here, so a refusal keeps the impulse it has.
template <typename T, int Q>
bool readImpulse(const wxString& path, float targetRate, qvxPreparedImpulse<T, Q>& prepared)
{
  qvxmmFileHandling file(path, qvxmmFileHandling::MODE_RIFF, false);
  if (!file.isOpen())
    return false;
  const int channels = file.getChannels();
  const int fileRate = file.getSampleRate();
  if (channels != 1 && channels != 2)
    return false;
  if (fileRate <= 0 || !(targetRate > 0.0f) || std::isinf(targetRate))
  {
    QVX_LOG(QVX_LOG_ERROR, "Impulse file has no usable sample rate (%d Hz for %g Hz)", fileRate,
            static_cast<double>(targetRate));
    return false;
  }
  const int64_t frames = std::min<int64_t>(file.getDataSize(), kQvxImpulseMaxFileFrames);
  const int64_t resampled = qvxResample<T, Q>(static_cast<float>(fileRate), targetRate).resampledLength(frames);
  if (resampled < 0 || resampled > kQvxImpulseMaxPreparedFrames)
  {
    QVX_LOG(QVX_LOG_ERROR, "Impulse of %lld frames at %d Hz would need too long a buffer at %g Hz",
            static_cast<long long>(frames), fileRate, static_cast<double>(targetRate));
    return false;
  }

  int count = 0;
  std::unique_ptr<float[]> samples(file.readData(kQvxImpulseMaxFileFrames, &count, qvxmmFileHandling::CHUNK_DATA));
  if (!samples)
  {
    QVX_LOG(QVX_LOG_VERBOSE, "No impulse file loaded.");
    return false;
  }
  QVX_LOG(QVX_LOG_VERBOSE, "Loading impulse file with %d impulses.", count);
  const std::unique_ptr<T[]> values = widen<T>(std::move(samples), static_cast<size_t>(count) * channels);
  prepareImpulse<T, Q>(values.get(), &count, channels, static_cast<float>(fileRate), targetRate, prepared);
  return true;
}

// Reads path and prepares it for targetRate, or answers what was prepared
// from the same file for the same rate a moment ago; null when it cannot.
template <typename T, int Q>
std::shared_ptr<const qvxPreparedImpulse<T, Q>> readImpulse(const wxString& path, float targetRate)
{
  using Cache = qvxImpulseCache<T, Q>;
  const typename Cache::FileId id = Cache::identify(path);
  if (typename Cache::Shared kept = Cache::find(id, targetRate))
    return kept;
  auto prepared = std::make_shared<qvxPreparedImpulse<T, Q>>();
  if (!readImpulse<T, Q>(path, targetRate, *prepared))
    return nullptr;
  Cache::keep(id, targetRate, prepared);
  return prepared;
}

} // namespace

template <typename T, int Q, int log2N, int N>
bool qvxcFFTConvolver<T, Q, log2N, N>::loadImpulseFile(const wxString& folder, float targetRate)
{
  // Loads run under the engine lock: the message box is posted, never waited for.
  qvxMessageNoWaitZone noWait;

  const wxString name = storedName(m_params);
  const bool relative = m_params.relativePath == QVX_SWITCH_ON;
  const wxString path = qvxResolveStoredPath(folder, name, relative);

  bool loaded = false;
  m_lackedMemory = false;
  if (!path.empty())
  {
    std::shared_ptr<const qvxPreparedImpulse<T, Q>> prepared;
    try
    {
      prepared = readImpulse<T, Q>(path, targetRate);
      loaded = prepared != nullptr;
    }
    catch (const std::bad_alloc&)
    {
      QVX_LOG(QVX_LOG_ERROR, "Not enough memory for the impulse %s",
              static_cast<const char*>(path.utf8_str()));
      m_lackedMemory = true;
    }
    if (loaded)
    {
      try
      {
        partitionImpulse(prepared->channel[0].data(), prepared->channel[1].data(), prepared->frames, targetRate);
      }
      catch (const std::bad_alloc&)
      {
        // Half-replaced stores would be read by the audio path: leave a
        // consistent silent impulse instead.
        QVX_LOG(QVX_LOG_ERROR, "Not enough memory for the impulse partitions of %s",
                static_cast<const char*>(path.utf8_str()));
        partitionImpulse(nullptr, nullptr, 0, targetRate);
        m_lackedMemory = true;
        loaded = false;
      }
    }
  }
  // A file that is there but could not get its memory is no missing file:
  // the owner's prepare fails on it, and the engine says so once.
  if (!loaded && !m_lackedMemory)
    qvxMessage(QVX_MSG_OK, "Could not load file %s",
               static_cast<const char*>((path.empty() ? (relative ? folder + name : name) : path).utf8_str()));
  return loaded;
}

#define QVX_FFT_CONVOLVER_LOAD(T, Q, L, N) \
  template bool qvxcFFTConvolver<T, Q, L, N>::loadImpulseFile(const wxString&, float);
QVX_FFT_CONVOLVER_INSTANCES(QVX_FFT_CONVOLVER_LOAD)
#undef QVX_FFT_CONVOLVER_LOAD
