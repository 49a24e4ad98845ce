// The shipped reverb impulses: the committed files are what the generator
// renders, they load under the names the modules store, and they are loud
// enough that the loader trims and levels them.
#include "dsp/convolver/qvxImpulsePreparation.h"
#include "dsp/convolver/qvxcFFTConvolver.h"
#include "base/message/qvxMessage.h"
#include "dsp/soundfiles/qvxmmFileHandling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Paths below a reverbs folder. A name added here must exist both in the generator's output and
// under data/reverbs, since the tests read it from each.
const char* const kImpulses[] = {"Amps/Fernhold.ewav", "Amps/Rostan spring.ewav", "Default.ewav"};

// Reads at most kQvxImpulseMaxFileFrames frames and hands back the file's rate through rate. A
// null read gives an empty vector, and a wrong channel count is reported without stopping the
// read.
std::vector<float> readMono(const std::string& path, int* rate)
{
  qvxmmFileHandling file(wxString::FromUTF8(path), qvxmmFileHandling::MODE_RIFF, false);
  EXPECT_EQ(file.getChannels(), 1) << path;
  *rate = file.getSampleRate();
  int frames = 0;
  std::unique_ptr<float[]> data(file.readData(kQvxImpulseMaxFileFrames, &frames, qvxmmFileHandling::CHUNK_DATA));
  return data ? std::vector<float>(data.get(), data.get() + frames) : std::vector<float>();
}

// Turns a message box into a test failure and answers OK, so nothing waits for a user.
int32_t noBox(int32_t, const char* text, const char*, bool, wxWindow*)
{
  ADD_FAILURE() << text;
  return QVX_MSG_OK;
}
} // namespace

TEST(qvxImpulseGen, CommittedFilesAreWhatTheGeneratorRenders)
{
  // mkdtemp overwrites the X's in place, so the pattern must be a writable string.
  std::string pattern = (fs::temp_directory_path() / "qvxImpulseGen-XXXXXX").string();
  const std::string dir = mkdtemp(pattern.data());
  // The single quotes keep paths with spaces whole in the shell.
  ASSERT_EQ(std::system(("'" + std::string(QVX_IMPULSE_GEN) + "' '" + dir + "' >/dev/null").c_str()), 0);
  for (const char* name : kImpulses)
  {
    int rateA = 0, rateB = 0;
    const std::vector<float> rendered = readMono(dir + "/reverbs/" + name, &rateA);
    const std::vector<float> committed = readMono(std::string(QVX_SOURCE_DIR) + "/data/reverbs/" + name, &rateB);
    EXPECT_EQ(rateA, rateB);
    // Must stop the test on a mismatch, because the loop indexes both vectors by the rendered
    // length.
    ASSERT_EQ(rendered.size(), committed.size()) << name;
    for (size_t i = 0; i < rendered.size(); ++i)
      ASSERT_NEAR(rendered[i], committed[i], 1e-6) << name << " " << i;
  }
  fs::remove_all(dir);
}

TEST(qvxImpulseGen, ShippedImpulsesAreTrimmedAndLevelled)
{
  for (const char* name : kImpulses)
  {
    int rate = 0;
    const std::vector<float> x = readMono(std::string(QVX_SOURCE_DIR) + "/data/reverbs/" + name, &rate);
    ASSERT_FALSE(x.empty()) << name;
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(x[0], 0.0f); // a silent lead-in that the onset trim removes
    // Goes in as the file's length and comes back as the prepared length.
    int frames = static_cast<int>(x.size());
    qvxPreparedImpulse<float, 0> prepared;
    prepareImpulse<float, 0>(x.data(), &frames, 1, 44100.0f, 44100.0f, prepared);
    EXPECT_LT(frames, static_cast<int>(x.size())) << name;
    // At 44100 Hz this means more than one second is left after trimming.
    EXPECT_GT(frames, 44100) << name;
    double sum = 0.0;
    for (int i = 0; i < frames; ++i)
      sum += static_cast<double>(prepared.channel[0][i]) * prepared.channel[0][i];
    // Root mean square over the prepared frames only; one expected value serves all the files
    // because levelling brings them to the same loudness.
    EXPECT_NEAR(std::sqrt(sum / frames), 0.0017398, 1e-6) << name;
  }
}

// The names the modules store, relative to the reverb folder, load as they are.
TEST(qvxImpulseGen, LoadUnderTheStoredNames)
{
  qvxMessageSetPresenter(noBox);
  for (const char* name : kImpulses)
  {
    // Order 9 matches the 512 (2^9) in Conv below; the static_cast there is unchecked, so the two
    // must change together.
    std::unique_ptr<Xi_fftconv<double, 1>> conv(createFFTConvolver<double, 1>(9));
    qvxcFFTConvolverParams p;
    std::memset(&p, 0, sizeof p);
    // The longest name takes 24 bytes with its terminator, and strcpy does not check the room.
    std::strcpy(p.impulseFile, name);
    p.relativePath = QVX_SWITCH_ON;
    p.halfRate = QVX_SWITCH_ON;
    conv->loadImpulse(48000.0f, &p, wxString::FromUTF8(std::string(QVX_SOURCE_DIR) + "/data/reverbs/"));
    using Conv = qvxcFFTConvolver<double, 1, 9, 512>;
    EXPECT_GT(static_cast<Conv*>(conv.get())->m_partitionCount, 100) << name;
  }
  // The presenter outlives this test, so noBox is taken out again.
  qvxMessageSetPresenter(nullptr);
}
