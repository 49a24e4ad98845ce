// libFuzzer target for the RIFF/Wave64 reader: every input is written to a
// file and read in both containers the way an impulse loader reads it, then
// prepared as an impulse. Built with clang by run_fuzz_riff.sh; the replay
// test runs the same entry under g++ on hand-made damaged files.
#include "primitives/qvxConvolver/qvxImpulsePreparation.h"
#include "primitives/qvxConvolver/qvxResample.h"
#include "primitives/qvxmmFileHandling/qvxmmFileHandling.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
const std::string& scratchPath()
{
  static const std::string path = [] {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/qvxmm-fuzz-" + std::to_string(getpid()) + ".wav";
  }();
  return path;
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
  if (!open)
    return;
  int count = 0;
  std::unique_ptr<float[]> samples(file.readData(kQvxImpulseMaxFileFrames, &count, qvxmmFileHandling::CHUNK_DATA));
  int small = 0;
  std::unique_ptr<float[]> few(file.readData(3, &small, qvxmmFileHandling::CHUNK_QVXE));
  if (!samples || (channels != 1 && channels != 2) || rate <= 0)
    return;
  // Keep each run short: only impulses that stay small once resampled.
  const qvxResample<float, 0> resampler(static_cast<float>(rate), 44100.0f);
  const int64_t length = resampler.resampledLength(count);
  if (length < 0 || length > 200000 || frames < count)
    return;
  qvxPreparedImpulse<float, 0> prepared;
  prepareImpulse<float, 0>(samples.get(), &count, channels, static_cast<float>(rate), 44100.0f, prepared);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string& path = scratchPath();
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
