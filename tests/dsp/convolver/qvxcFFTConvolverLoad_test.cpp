// Loading impulse files into the FFT convolver, end to end: file, preparation,
// partitions, and the wet signal the convolver then plays.
#include "dsp/convolver/qvxcFFTConvolver.h"

#include "dsp/convolver/qvxImpulseCache.h"
#include "dsp/convolver/qvxImpulsePreparation.h"
#include "base/message/qvxMessage.h"
#include "dsp/soundfiles/qvxmmFileHandling.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
struct Box
{
  int count = 0;
  std::string text;
  bool mayWait = true;
};
Box g_box;

int32_t recordBox(int32_t, const char* text, const char*, bool mayWait, wxWindow*)
{
  ++g_box.count;
  g_box.text = text;
  g_box.mayWait = mayWait;
  return QVX_MSG_OK;
}

template <typename T> struct Engine;
template <> struct Engine<float>
{
  static constexpr int Q = 0;
};
template <> struct Engine<double>
{
  static constexpr int Q = 1;
};

template <typename T> using Conv = qvxcFFTConvolver<T, Engine<T>::Q, 9, 512>;

void writeWave(const std::string& path, const std::vector<float>& samples, int channels, int rate)
{
  qvxmmFileHandling file(wxString::FromUTF8(path), qvxmmFileHandling::MODE_RIFF, true);
  ASSERT_TRUE(file.writeWave(samples.data(), static_cast<int>(samples.size()) / channels, channels, rate));
}

void patch32(const std::string& path, long offset, uint32_t value)
{
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  f.write(reinterpret_cast<const char*>(b), 4);
}

// A loud decaying impulse that needs no trimming at its end.
std::vector<float> impulse(int frames, double decay, double sign = 1.0)
{
  std::vector<float> x(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    x[i] = static_cast<float>(sign * 0.7 * std::exp(-i / decay) * std::cos(0.2 * i) + 0.01);
  return x;
}

qvxcFFTConvolverParams params(const std::string& name, bool relative = true, bool halfRate = false, float mix = 10.0f)
{
  qvxcFFTConvolverParams p;
  std::memset(&p, 0, sizeof p);
  std::strncpy(p.impulseFile, name.c_str(), sizeof p.impulseFile - 1);
  p.relativePath = relative ? QVX_SWITCH_ON : 0;
  p.halfRate = halfRate ? QVX_SWITCH_ON : 0;
  p.mix = mix;
  return p;
}

// The wet response of channel c to a unit impulse, N samples late.
template <typename T> std::vector<double> response(Conv<T>& conv, int channel, int length)
{
  conv.reset();
  const int total = length + 512 + 256;
  std::vector<T> left(static_cast<size_t>(total), T(0)), right(static_cast<size_t>(total), T(0));
  (channel == 0 ? left : right)[0] = T(1);
  T* buffers[2] = {left.data(), right.data()};
  conv.process(buffers, total, 2);
  const std::vector<T>& out = channel == 0 ? left : right;
  return std::vector<double>(out.begin() + 512, out.begin() + 512 + length);
}

double rms(const std::vector<double>& x)
{
  double sum = 0.0;
  for (double v : x)
    sum += v * v;
  return std::sqrt(sum / x.size());
}
} // namespace

template <typename T> class qvxcFFTConvolverLoadTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string pattern = (fs::temp_directory_path() / "qvxcFFTConvolverLoad-XXXXXX").string();
    m_root = mkdtemp(pattern.data());
    m_folder = m_root + "/reverbs/";
    fs::create_directories(m_folder + "Amps");
    qvxMessageSetPresenter(recordBox);
    g_box = Box();
    qvxImpulseCache<T, Engine<T>::Q>::clear();
  }
  void TearDown() override
  {
    qvxMessageSetPresenter(nullptr);
    fs::remove_all(m_root);
  }
  void load(Conv<T>& conv, const qvxcFFTConvolverParams& p, float rate = 44100.0f)
  {
    conv.loadImpulse(rate, &p, wxString::FromUTF8(m_folder));
  }

  std::string m_root, m_folder;
};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(qvxcFFTConvolverLoadTest, SampleTypes);

// A mono file plays on both channels at the levelled RMS, with the wet gain
// 22050 / rate of the partition scale.
TYPED_TEST(qvxcFFTConvolverLoadTest, MonoFileFeedsBothChannelsAtTheNormalisedLevel)
{
  writeWave(this->m_folder + "Amps/Spring.wav", impulse(1500, 300.0), 1, 44100);
  Conv<TypeParam> conv;
  this->load(conv, params("Amps/Spring.wav"));
  EXPECT_EQ(g_box.count, 0);
  EXPECT_EQ(conv.m_partitionCount, 1500 / 256 + 1);

  for (int channel : {0, 1})
  {
    const std::vector<double> wet = response<TypeParam>(conv, channel, 1500);
    EXPECT_NEAR(rms(wet) / 0.5, 0.0017398, 0.0017398 * 1e-4) << channel;
  }
  const int values = conv.m_headSpectra[0].capacity();
  ASSERT_EQ(conv.m_headSpectra[1].capacity(), values);
  for (int i = 0; i < values; ++i)
    ASSERT_EQ(conv.m_headSpectra[0][i], conv.m_headSpectra[1][i]) << i;
}

TYPED_TEST(qvxcFFTConvolverLoadTest, StereoFileAndRates)
{
  // Left loud, right quiet: each channel ends at the same RMS.
  std::vector<float> stereo;
  const std::vector<float> l = impulse(1000, 200.0), r = impulse(1000, 100.0, -0.2);
  for (int i = 0; i < 1000; ++i)
  {
    stereo.push_back(l[i]);
    stereo.push_back(r[i]);
  }
  writeWave(this->m_folder + "Stereo.wav", stereo, 2, 22050);

  Conv<TypeParam> conv;
  // Half rate at 44100: prepared for 22050, the file's own rate, so not resampled.
  this->load(conv, params("Stereo.wav", true, true));
  EXPECT_EQ(conv.m_partitionCount, 1000 / 256 + 1);
  // Full rate: resampled to 2000 frames.
  this->load(conv, params("Stereo.wav"));
  EXPECT_EQ(conv.m_partitionCount, 2000 / 256 + 1);
  EXPECT_NEAR(rms(response<TypeParam>(conv, 0, 2000)) / 0.5, 0.0017398, 0.0017398 * 1e-4);
  EXPECT_NEAR(rms(response<TypeParam>(conv, 1, 2000)) / 0.5, 0.0017398, 0.0017398 * 1e-4);
  EXPECT_EQ(g_box.count, 0);

  // A path of its own, and a stored Windows-style name found without regard to case.
  this->load(conv, params(this->m_folder + "Stereo.wav", false));
  this->load(conv, params("..\\STEREO.WAV"));
  EXPECT_EQ(g_box.count, 0) << g_box.text;
}

// A file read a moment ago at a rate is not read and prepared again for the
// next convolver at that rate, which hears exactly the same impulse; a file
// rewritten in place, even at once and to the same size, is read afresh.
TYPED_TEST(qvxcFFTConvolverLoadTest, AFileReadAMomentAgoIsKeptUntilItChanges)
{
  using Cache = qvxImpulseCache<TypeParam, Engine<TypeParam>::Q>;
  const std::string path = this->m_folder + "Amps/Spring.wav";
  const wxString where = wxString::FromUTF8(path);
  writeWave(path, impulse(1500, 300.0), 1, 44100);
  EXPECT_FALSE(Cache::find(Cache::identify(where), 44100.0f));

  Conv<TypeParam> first, second;
  this->load(first, params("Amps/Spring.wav"));
  EXPECT_TRUE(Cache::find(Cache::identify(where), 44100.0f));
  EXPECT_FALSE(Cache::find(Cache::identify(where), 48000.0f));
  this->load(second, params("Amps/Spring.wav"));
  const std::vector<double> heard = response<TypeParam>(first, 0, 1500);
  EXPECT_EQ(response<TypeParam>(second, 0, 1500), heard);

  // The same length, the other sign: only the bytes tell it apart.
  writeWave(path, impulse(1500, 300.0, -1.0), 1, 44100);
  EXPECT_FALSE(Cache::find(Cache::identify(where), 44100.0f));
  Conv<TypeParam> third;
  this->load(third, params("Amps/Spring.wav"));
  const std::vector<double> rewritten = response<TypeParam>(third, 0, 1500);
  EXPECT_NE(rewritten, heard);
  // What a load that finds nothing kept reads from the new file.
  Cache::clear();
  Conv<TypeParam> fresh;
  this->load(fresh, params("Amps/Spring.wav"));
  EXPECT_EQ(rewritten, response<TypeParam>(fresh, 0, 1500));

  // What is not a regular file is not read to tell it apart, nor waited for.
  const std::string pipe = this->m_folder + "Pipe.wav";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(Cache::identify(wxString::FromUTF8(pipe)).known);
  EXPECT_FALSE(Cache::identify(wxString::FromUTF8(this->m_folder)).known);
  EXPECT_EQ(g_box.count, 0);
}

// Every refusal keeps the impulse that was playing and posts the message box
// without waiting, as loads run under the engine lock.
TYPED_TEST(qvxcFFTConvolverLoadTest, RefusedFilesKeepThePreviousImpulse)
{
  writeWave(this->m_folder + "Good.wav", impulse(700, 150.0), 1, 44100);
  writeWave(this->m_folder + "Three.wav", std::vector<float>(300, 0.5f), 3, 44100);
  writeWave(this->m_folder + "NoRate.wav", impulse(700, 150.0), 1, 44100);
  patch32(this->m_folder + "NoRate.wav", 24, 0);
  writeWave(this->m_folder + "Short.wav", impulse(700, 150.0), 1, 44100);
  patch32(this->m_folder + "Short.wav", 40, 4 * 900000); // promises more than the file holds
  writeWave(this->m_folder + "Slow.wav", impulse(200, 50.0), 1, 44100);
  patch32(this->m_folder + "Slow.wav", 24, 2); // 2 Hz to 44100: 4.4 million frames
  writeWave(this->m_folder + "Empty.wav", {}, 1, 44100);
  std::ofstream(this->m_folder + "Text.wav") << "not a wave file";

  Conv<TypeParam> conv;
  this->load(conv, params("Good.wav"));
  ASSERT_EQ(g_box.count, 0);
  const int partitions = conv.m_partitionCount;
  const std::vector<double> before = response<TypeParam>(conv, 0, 700);

  const char* refused[] = {"Missing.wav", "Three.wav", "NoRate.wav", "Short.wav",
                           "Slow.wav",    "Empty.wav", "Text.wav",   ".."};
  for (const char* name : refused)
  {
    SCOPED_TRACE(name);
    g_box = Box();
    this->load(conv, params(name, true, false, 5.0f));
    EXPECT_GE(g_box.count, 1);
    EXPECT_NE(g_box.text.find("Could not load file " + this->m_folder), std::string::npos) << g_box.text;
    EXPECT_FALSE(g_box.mayWait);
    EXPECT_EQ(conv.m_partitionCount, partitions);
    // The new mix applies; the impulse is the old one.
    EXPECT_FLOAT_EQ(conv.m_wetGain, 0.5f);
    conv.setMix(10.0f);
    const std::vector<double> after = response<TypeParam>(conv, 0, 700);
    for (size_t i = 0; i < after.size(); ++i)
      ASSERT_NEAR(after[i], before[i], 1e-7) << i; // values near 0.004
  }

  // A sample rate of 0 from the engine is refused as well.
  g_box = Box();
  this->load(conv, params("Good.wav"), 0.0f);
  EXPECT_EQ(g_box.count, 1);
  EXPECT_EQ(conv.m_partitionCount, partitions);
}

// A first load that fails leaves a convolver without impulse, which passes
// silence on its wet path.
TEST(qvxcFFTConvolverLoad, FirstLoadFails)
{
  qvxMessageSetPresenter(recordBox);
  g_box = Box();
  std::unique_ptr<Xi_fftconv<float, 0>> conv(createFFTConvolver<float, 0>(9));
  qvxcFFTConvolverParams p = params("/no/such/impulse.wav", false);
  conv->loadImpulse(44100.0f, &p, "/nowhere/");
  qvxMessageSetPresenter(nullptr);
  EXPECT_EQ(g_box.count, 2); // the reader's reason, then the load's own message
  EXPECT_EQ(g_box.text, "Could not load file /no/such/impulse.wav");
  std::vector<float> x(2048, 0.5f);
  float* buffers[1] = {x.data()};
  conv->process(buffers, 2048, 1);
  // Wet only but for the dry gain 1 - 0.1f x 10, about -1.5e-8.
  for (float v : x)
    ASSERT_NEAR(v, 0.0f, 1e-7f);
}
