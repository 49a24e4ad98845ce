// libFuzzer target for the RIFF/Wave64 reader: every input is written to a
// file and read in both containers the way an impulse loader reads it, then
// prepared as an impulse. What is read writes and reads back to the same
// samples, and the prepared impulse is finite. Built with clang by
// run_fuzz_riff.sh; the replay test runs the same entry under g++ on
// hand-made damaged files.
#include "dsp/convolver/qvxImpulsePreparation.h"
#include "dsp/convolver/qvxResample.h"
#include "dsp/soundfiles/qvxmmFileHandling.h"
#include "tests/fuzz/fuzzCheck.h"
#include "tests/fuzz/fuzzCpuBudget.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace
{
std::string scratchPath(const char* what)
{
  const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(dir) + "/qvxmm-fuzz-" + std::to_string(getpid()) + what;
}

// Samples read are written as a file of their own (32-bit float) in the same
// container and read back: the same frames, bit for bit.
void writtenAndReadBack(const float* samples, int frames, int channels, int rate, int mode)
{
  static const std::string path = scratchPath("-again.wav");
  const wxString name = wxString::FromUTF8(path);
  {
    qvxmmFileHandling out(name, mode, true);
    FUZZ_CHECK(out.writeWave(samples, frames, channels, rate));
  }
  qvxmmFileHandling in(name, mode, false);
  FUZZ_CHECK(in.isOpen());
  FUZZ_CHECK(in.getChannels() == channels && in.getSampleRate() == rate && in.getDataSize() == frames);
  int count = 0;
  std::unique_ptr<float[]> again(in.readData(frames, &count, qvxmmFileHandling::CHUNK_DATA));
  FUZZ_CHECK(again && count == frames);
  FUZZ_CHECK(std::memcmp(again.get(), samples, sizeof(float) * size_t(frames) * size_t(channels)) == 0);
  std::remove(path.c_str());
}

void readLikeALoader(const wxString& path, int mode)
{
  qvxmmFileHandling file(path, mode, false);
  const bool open = file.isOpen();
  const int channels = file.getChannels();
  const int rate = file.getSampleRate();
  const int64_t frames = file.getDataSize();
  int number = 0;
  wxString text;
  file.isEncoded(number, text);
  if (!open) {
    qvxFuzzNote(false);
    return;
  }
  int count = 0;
  std::unique_ptr<float[]> samples(file.readData(kQvxImpulseMaxFileFrames, &count, qvxmmFileHandling::CHUNK_DATA));
  int small = 0;
  std::unique_ptr<float[]> few(file.readData(3, &small, qvxmmFileHandling::CHUNK_QVXE));
  qvxFuzzNote(samples != nullptr);
  if (!samples)
    return;
  FUZZ_CHECK(count > 0 && count <= kQvxImpulseMaxFileFrames && count <= frames);
  if ((channels != 1 && channels != 2) || rate <= 0)
    return;
  writtenAndReadBack(samples.get(), count, channels, rate, mode);
  // Keep each run short: only impulses that stay small once resampled.
  const qvxResample<float, 0> resampler(static_cast<float>(rate), 44100.0f);
  const int64_t length = resampler.resampledLength(count);
  if (length < 0 || length > 200000 || frames < count)
    return;
  qvxPreparedImpulse<float, 0> prepared;
  prepareImpulse<float, 0>(samples.get(), &count, channels, static_cast<float>(rate), 44100.0f, prepared);
  FUZZ_CHECK(prepared.frames == count && prepared.frames >= 0);
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < prepared.frames; ++k)
      FUZZ_CHECK(std::isfinite(prepared.channel[c].data()[k]));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const qvxFuzzCpuBudget budget;
  static const std::string path = scratchPath(".wav");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f)
    return 0;
  if (size > 0)
    std::fwrite(data, 1, size, f);
  std::fclose(f);
  const wxString name = wxString::FromUTF8(path);
  readLikeALoader(name, qvxmmFileHandling::MODE_RIFF);
  readLikeALoader(name, qvxmmFileHandling::MODE_WAVE64);
  std::remove(path.c_str());
  return 0;
}
