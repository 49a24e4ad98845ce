/*
 * Turns interleaved samples of the numbered formats into 32-bit float, or copies them when source
 * and destination formats agree. convert() works in blocks: it copies raw bytes to the stack, has
 * swapBytes() bring big-endian samples to little-endian, lets convertToFloat() apply the scale of
 * the source format, and copies the floats out. The two format codes set in the constructor steer
 * this, and no state passes between blocks or calls.
 */
#include "dsp/soundfiles/qvxDitherSamples.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
constexpr double kInt32Scale = 2147418112.0; // 32767 * 65536

// Copies the bytes out because p may be unaligned; the value is taken in the host's byte order.
template <typename V> V load(const unsigned char* p)
{
  V v;
  std::memcpy(&v, p, sizeof(V));
  return v;
}

bool validCode(int code) { return code >= 1 && code <= 20; }
} // namespace

qvxDitherSamples::qvxDitherSamples(int sourceFormat, int destinationFormat)
    : m_sourceFormat(sourceFormat), m_destinationFormat(destinationFormat)
{
}

// A code outside 1..20 yields 1, so a caller that must refuse it has to check validCode() first.
int qvxDitherSamples::getBytesPerSample(int code)
{
  if (code == 1 || code == 2)
    return 1;
  if (code == 3 || code == 4)
    return 2;
  if (code >= 5 && code <= 10)
    return 3;
  if (code >= 11 && code <= 18)
    return 4;
  if (code == 19 || code == 20)
    return 8;
  return 1;
}

void qvxDitherSamples::swapBytes(void* buffer, int code, int frames, int channels)
{
  if (code % 2 != 0 || frames <= 0 || channels <= 0)
    return;
  const int size = getBytesPerSample(code);
  auto* p = static_cast<unsigned char*>(buffer);
  const long long count = static_cast<long long>(frames) * channels;
  for (long long i = 0; i < count; ++i, p += size)
    std::reverse(p, p + size);
}

bool qvxDitherSamples::convertToFloat(const void* raw, float* out, int frames, int channels) const
{
  if (!validCode(m_sourceFormat))
    return false;
  const auto* p = static_cast<const unsigned char*>(raw);
  const int size = getBytesPerSample(m_sourceFormat);
  // Widened before multiplying so that large counts do not overflow int. Negative counts become
  // zero, and the call succeeds without output.
  const long long count = static_cast<long long>(std::max(frames, 0)) * std::max(channels, 0);
  for (long long i = 0; i < count; ++i, p += size)
  {
    double v = 0.0;
    // Maps both codes of a pair to one case: 5 and 6 give 3, 13 and 14 give 7.
    switch ((m_sourceFormat + 1) / 2)
    {
    case 1: // 8 bit
      v = m_sourceFormat == 1 ? (static_cast<int>(p[0]) - 127) * 0.0078125
                              : static_cast<int8_t>(p[0]) * 0.0078125;
      break;
    case 2:
      v = load<int16_t>(p) / 32767.0;
      break;
    case 3: // 20, 22 and 24 bit: the sample shifted to the top of a 32-bit word
    case 4:
    case 5:
    {
      // A 24-bit 7FFFFF becomes 7FFFFF00 and reads as about 1.00003, so results can slightly
      // exceed 1.0.
      const uint32_t u = (uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 24);
      v = static_cast<int32_t>(u) / kInt32Scale;
      break;
    }
    case 6:
      v = load<int32_t>(p) / kInt32Scale;
      break;
    case 7:
      out[i] = load<float>(p);
      continue;
    case 8:
      v = load<float>(p) * 1.1920928955078125e-07;
      break;
    case 9:
      v = load<float>(p) / 32767.0;
      break;
    case 10:
      v = load<double>(p);
      break;
    }
    out[i] = static_cast<float>(v);
  }
  return true;
}

bool qvxDitherSamples::convert(const void* source, void* destination, int frames, int channels)
{
  if (m_sourceFormat == m_destinationFormat)
  {
    if (!validCode(m_sourceFormat))
      return false;
    if (source != destination && frames > 0 && channels > 0)
      std::memmove(destination, source,
                   static_cast<size_t>(frames) * channels * getBytesPerSample(m_sourceFormat));
    return true;
  }
  if (m_destinationFormat != FLOAT32 || !validCode(m_sourceFormat) || channels < 1 ||
      channels > kMaxChannels)
    return false;

  // Sized for the widest sample: 128 * 2 * 8 = 2048 bytes. The channel check above keeps a block
  // within it.
  unsigned char rawBlock[kBlockFrames * kMaxChannels * 8];
  float floatBlock[kBlockFrames * kMaxChannels];
  const size_t sourceFrameBytes = static_cast<size_t>(getBytesPerSample(m_sourceFormat)) * channels;
  const auto* src = static_cast<const unsigned char*>(source);
  auto* dst = static_cast<unsigned char*>(destination);
  for (int done = 0; done < frames; done += kBlockFrames)
  {
    // The last block may be short: 300 frames run as 128, 128 and 44.
    const int n = std::min(kBlockFrames, frames - done);
    if (m_sourceFormat == FLOAT32)
    {
      std::memcpy(floatBlock, src, n * sourceFrameBytes);
    }
    else
    {
      // swapBytes() works in place, so it gets a copy.
      std::memcpy(rawBlock, src, n * sourceFrameBytes);
      swapBytes(rawBlock, m_sourceFormat, n, channels);
      convertToFloat(rawBlock, floatBlock, n, channels);
    }
    std::memcpy(dst, floatBlock, static_cast<size_t>(n) * channels * sizeof(float));
    src += n * sourceFrameBytes;
    dst += static_cast<size_t>(n) * channels * sizeof(float);
  }
  return true;
}
