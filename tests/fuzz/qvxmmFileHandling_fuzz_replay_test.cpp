// Runs the fuzz entry on damaged files made from valid ones: every truncation,
// sizes that point past the end, to 0 or into the headers, odd sizes, and
// garbage ids, in both containers. The entry checks that what is read writes
// and reads back the same and prepares to a finite impulse; a broken rule
// fails the test with the input. The valid files must be read, and the
// damage refused somewhere.
#include "dsp/soundfiles/qvxmmFileHandling.h"
#include "tests/fuzz/fuzzReplay.h"
#include "tests/dsp/soundfiles/riffBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

using namespace qvxTestRiff;
namespace fs = std::filesystem;

namespace
{
void entry(const uint8_t* data, size_t size) { LLVMFuzzerTestOneInput(data, size); }

void feed(const Bytes& b) { qvxFuzzReplay::feed(&entry, std::string(b.begin(), b.end())); }

using qvxFuzzReplay::Outcomes;

Bytes validWave()
{
  std::vector<int16_t> s(64);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(i * 997);
  return riff({chunk("qvxe", text("3")), chunk("fmt ", fmt(1, 2, 44100, 16)), chunk("LIST", text("odd")),
               chunk("data", int16Samples(s))});
}

// A Wave64 file of 32-bit float samples as the writer makes it.
Bytes wave64Of(const std::vector<float>& samples, int channels, int rate)
{
  std::string pattern = (fs::temp_directory_path() / "qvxmm-replay-XXXXXX").string();
  const std::string dir = mkdtemp(pattern.data());
  const std::string path = dir + "/x.w64";
  {
    qvxmmFileHandling file(wxString::FromUTF8(path), qvxmmFileHandling::MODE_WAVE64, true);
    file.writeEncodingChunk(7);
    file.writeWave(samples.data(), int(samples.size()) / channels, channels, rate);
  }
  std::ifstream in(path, std::ios::binary);
  Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove_all(dir);
  return b;
}

Bytes validWave64() { return wave64Of({0.5f, -0.25f, 0.125f, 1.0f, -1.0f, 0.0f}, 2, 48000); }
} // namespace

TEST(qvxmmFileHandlingFuzzReplay, Truncations)
{
  for (const Bytes& valid : {validWave(), validWave64()})
  {
    const Outcomes whole;
    feed(valid);
    EXPECT_EQ(whole.accepted(), 1u) << "the valid file unread (in its own container)";
    const Outcomes cut;
    for (size_t n = 0; n < valid.size(); ++n)
      feed(Bytes(valid.begin(), valid.begin() + n));
    EXPECT_GT(cut.refused(), 0u);
  }
}

TEST(qvxmmFileHandlingFuzzReplay, DamagedSizesAndIds)
{
  const Outcomes outcomes;
  const uint32_t sizes[] = {0, 1, 2, 3, 7, 8, 15, 16, 23, 24, 25, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFF0u, 0xFFFFFFFFu};
  const Bytes wave = validWave();
  // Every 32-bit word of the file, in turn, set to each damaging size.
  for (size_t at = 0; at + 4 <= wave.size(); at += 2)
    for (uint32_t size : sizes)
    {
      Bytes b = wave;
      put32(b, at, size);
      feed(b);
    }
  const Bytes w64 = validWave64();
  for (size_t at = 0; at + 8 <= w64.size(); at += 8)
    for (uint32_t size : sizes)
      for (uint32_t high : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu})
      {
        Bytes b = w64;
        put32(b, at, size);
        put32(b, at + 4, high);
        feed(b);
      }
  // Garbage bytes one at a time.
  for (size_t at = 0; at < wave.size(); ++at)
  {
    Bytes b = wave;
    b[at] ^= 0xA5;
    feed(b);
  }
  EXPECT_GT(outcomes.accepted(), 0u);
  EXPECT_GT(outcomes.refused(), 0u);
}

TEST(qvxmmFileHandlingFuzzReplay, FormatFields)
{
  const Outcomes outcomes;
  // Every format tag, channel count and bit depth corner on the same data.
  for (int tag : {0, 1, 2, 3, 0xFFFE, 0x8000})
    for (int channels : {-1, 0, 1, 2, 3, 0x7FFF})
      for (int bits : {-8, 0, 1, 8, 12, 16, 20, 22, 24, 32, 64, 0x7FFF})
        for (uint32_t rate : {0u, 1u, 44100u, 0x80000000u, 0xFFFFFFFFu})
          feed(riff({chunk("fmt ", fmt(tag, channels, rate, bits)), chunk("data", text("0123456789abcdefghijklmnopqrstuv"))}));
  EXPECT_GT(outcomes.accepted(), 0u);
  EXPECT_GT(outcomes.refused(), 0u);
}

// Finite samples at the float limit: 20 of 94 in a row at 3.4e38, the rest
// small, at an odd rate. Read whole, they used to prepare into NaN taps (the resampler's
// sums overflowed); the entry's rule is that every tap is finite.
TEST(qvxmmFileHandlingFuzzReplay, SamplesAtTheFloatLimitPrepareFinite)
{
  std::vector<float> samples(94);
  for (size_t k = 0; k < samples.size(); ++k)
    samples[k] = (k % 2 ? -0.01f : 0.02f) * float(k % 9);
  for (size_t k = 0; k < 20; ++k)
    samples[37 + k] = 3.4e38f;
  const Outcomes outcomes;
  feed(wave64Of(samples, 1, 11332));
  EXPECT_EQ(outcomes.accepted(), 1u);
  EXPECT_EQ(outcomes.refused(), 1u);   // the same bytes as a RIFF file
}

// The inputs kept from the fuzzing runs: the minimised corpus and past findings.
TEST(qvxmmFileHandlingFuzzReplay, KeptInputs)
{
  qvxFuzzReplay::feedKept(&entry, "riff");
}
