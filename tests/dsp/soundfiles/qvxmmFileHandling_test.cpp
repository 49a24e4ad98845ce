#include "dsp/soundfiles/qvxmmFileHandling.h"

#include "base/message/qvxMessage.h"
#include "tests/dsp/soundfiles/riffBytes.h"
#include "tests/support/qvxReadCalls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using qvxTestRiff::Bytes;
using qvxTestRiff::operator+;

namespace
{
class TempDir
{
public:
  TempDir()
  {
    std::string pattern = (fs::temp_directory_path() / "qvxmmFileHandling-XXXXXX").string();
    m_path = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(m_path); }
  std::string file(const std::string& name) const { return (fs::path(m_path) / name).string(); }

private:
  std::string m_path;
};

bool haveSox() { return std::system("sox --version >/dev/null 2>&1") == 0; }

void run(const std::string& command)
{
  ASSERT_EQ(std::system((command + " 2>/dev/null").c_str()), 0) << command;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

Bytes readFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes)
{
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

template <typename V> std::vector<V> rawValues(const std::string& path)
{
  const Bytes b = readFile(path);
  std::vector<V> v(b.size() / sizeof(V));
  std::memcpy(v.data(), b.data(), v.size() * sizeof(V));
  return v;
}

struct Read
{
  int channels = 0, rate = 0;
  int64_t frames = 0;
  int framesRead = 0;
  std::vector<float> samples;
  bool gotData = false;
};

Read readAll(const std::string& path, int mode = qvxmmFileHandling::MODE_RIFF, int maxFrames = 1000000)
{
  Read r;
  qvxmmFileHandling file(wxString::FromUTF8(path), mode, false);
  r.channels = file.getChannels();
  r.rate = file.getSampleRate();
  r.frames = file.getDataSize();
  std::unique_ptr<float[]> data(file.readData(maxFrames, &r.framesRead, qvxmmFileHandling::CHUNK_DATA));
  r.gotData = data != nullptr;
  if (data)
    r.samples.assign(data.get(), data.get() + static_cast<size_t>(r.framesRead) * std::max(r.channels, 0));
  return r;
}
} // namespace

// Files that sox writes in every sample format we read, in both containers
// and both channel counts. The signal is m / 128 with integer m, which every
// format holds exactly, so the expected floats follow from the system's rules
// alone: 8-bit (u - 127) / 128, 16-bit s / 32767, 24- and 32-bit
// s / (32767 x 65536), floats as they are.
TEST(qvxmmFileHandling, ReadsWhatSoxWrites)
{
  if (!haveSox())
    GTEST_SKIP() << "sox is not installed";
  TempDir dir;
  struct Format
  {
    const char* name;
    const char* soxArgs;
    double scale; // what m becomes in the reader's arithmetic
    double offset;
  } formats[] = {
      {"u8", "-b 8 -e unsigned-integer", 0.0078125, 0.0078125},
      {"s16", "-b 16 -e signed-integer", 256.0 / 32767.0, 0.0},
      {"s24", "-b 24 -e signed-integer", 16777216.0 / 2147418112.0, 0.0},
      {"s32", "-b 32 -e signed-integer", 16777216.0 / 2147418112.0, 0.0},
      {"f32", "-b 32 -e floating-point", 1.0 / 128.0, 0.0},
      {"f64", "-b 64 -e floating-point", 1.0 / 128.0, 0.0},
  };
  struct Container
  {
    const char* type;
    int mode;
  } containers[] = {{"wavpcm", qvxmmFileHandling::MODE_RIFF}, {"w64", qvxmmFileHandling::MODE_WAVE64}};

  const int frames = 1001;
  for (int channels : {1, 2})
  {
    std::vector<int> m(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < m.size(); ++i)
      m[i] = static_cast<int>((i * 37 + (i % 2) * 91) % 255) - 127;
    std::vector<float> source(m.begin(), m.end());
    for (float& v : source)
      v /= 128.0f;
    const std::string raw = dir.file("source" + std::to_string(channels) + ".f32");
    writeFile(raw, Bytes(reinterpret_cast<const uint8_t*>(source.data()),
                         reinterpret_cast<const uint8_t*>(source.data() + source.size())));

    for (const Container& container : containers)
      for (const Format& format : formats)
      {
        SCOPED_TRACE(std::string(container.type) + " " + format.name + " " + std::to_string(channels) + " ch");
        const std::string file = dir.file(std::string(format.name) + std::to_string(channels) + "." + container.type);
        run("sox -D -t f32 -r 44100 -c " + std::to_string(channels) + " " + quoted(raw) + " " + format.soxArgs +
            " -t " + container.type + " " + quoted(file));

        const Read r = readAll(file, container.mode);
        EXPECT_EQ(r.channels, channels);
        EXPECT_EQ(r.rate, 44100);
        EXPECT_EQ(r.frames, frames);
        ASSERT_TRUE(r.gotData);
        ASSERT_EQ(r.framesRead, frames);
        ASSERT_EQ(r.samples.size(), m.size());
        // sox hands 64-bit float Wave64 files to libsndfile, which stores them
        // unnormalised (full scale 2^31): we read what the file holds.
        const double stored =
            std::string(container.type) == "w64" && std::string(format.name) == "f64" ? 2147483648.0 : 1.0;
        for (size_t i = 0; i < m.size(); ++i)
          ASSERT_EQ(r.samples[i], static_cast<float>((m[i] * format.scale + format.offset) * stored)) << i;
      }
  }
}

// sox writes no 20- or 22-bit files: the same 3-byte samples declared as 20
// and 22 bits read like the 24-bit file they came from.
TEST(qvxmmFileHandling, TwentyAndTwentyTwoBitSamples)
{
  if (!haveSox())
    GTEST_SKIP() << "sox is not installed";
  TempDir dir;
  const std::string file24 = dir.file("s24.wav");
  run("sox -D -R -n -r 48000 -c 2 -b 24 -t wavpcm " + quoted(file24) + " synth 0.01 sine 300 sine 900");
  const Read r24 = readAll(file24);
  ASSERT_TRUE(r24.gotData);
  Bytes bytes = readFile(file24);
  ASSERT_EQ(qvxTestRiff::le16(bytes, 34), 24);
  for (int bits : {20, 22})
  {
    qvxTestRiff::put16(bytes, 34, bits);
    const std::string file = dir.file("s" + std::to_string(bits) + ".wav");
    writeFile(file, bytes);
    const Read r = readAll(file);
    EXPECT_EQ(r.frames, 480);
    EXPECT_EQ(r.samples, r24.samples) << bits;
  }
}

// The layout of a written file, and sox's reading of it in both containers.
TEST(qvxmmFileHandling, WritesFloatWaveThatSoxReads)
{
  TempDir dir;
  std::vector<float> samples(2000);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<float>(std::sin(0.01 * i) * (i % 2 ? 0.5 : -0.75));
  // A peak of exactly 1: sox's Wave64 reader scales float files by their peak.
  samples[7] = -1.0f;

  const std::string wav = dir.file("out.wav");
  {
    qvxmmFileHandling file(wxString::FromUTF8(wav), qvxmmFileHandling::MODE_RIFF, true);
    ASSERT_TRUE(file.isOpen());
    EXPECT_TRUE(file.writeWave(samples.data(), 1000, 2, 48000));
  }
  const Bytes b = readFile(wav);
  ASSERT_EQ(b.size(), 8044u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(qvxTestRiff::le32(b, 4), 8036u);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(qvxTestRiff::le32(b, 16), 16u);
  EXPECT_EQ(qvxTestRiff::le16(b, 20), 3);
  EXPECT_EQ(qvxTestRiff::le16(b, 22), 2);
  EXPECT_EQ(qvxTestRiff::le32(b, 24), 48000u);
  EXPECT_EQ(qvxTestRiff::le32(b, 28), 384000u);
  EXPECT_EQ(qvxTestRiff::le16(b, 32), 8);
  EXPECT_EQ(qvxTestRiff::le16(b, 34), 32);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(qvxTestRiff::le32(b, 40), 8000u);

  Read r = readAll(wav);
  EXPECT_EQ(r.channels, 2);
  EXPECT_EQ(r.rate, 48000);
  EXPECT_EQ(r.frames, 1000);
  EXPECT_EQ(r.samples, samples);

  const std::string w64 = dir.file("out.w64");
  {
    qvxmmFileHandling file(wxString::FromUTF8(w64), qvxmmFileHandling::MODE_WAVE64, true);
    EXPECT_TRUE(file.writeWave(samples.data(), 1000, 2, 48000));
  }
  const Bytes b64 = readFile(w64);
  EXPECT_EQ(qvxTestRiff::le64(b64, 16), b64.size()); // the Wave64 outer size counts the whole file
  r = readAll(w64, qvxmmFileHandling::MODE_WAVE64);
  EXPECT_EQ(r.frames, 1000);
  EXPECT_EQ(r.samples, samples);

  if (!haveSox())
    GTEST_SKIP() << "sox is not installed";
  for (const auto& [path, type] : {std::pair{wav, "wav"}, std::pair{w64, "w64"}})
  {
    const std::string raw = path + ".raw";
    run("sox -D -t " + std::string(type) + " " + quoted(path) + " -t f32 " + quoted(raw));
    FILE* info = popen(("sox --i " + quoted(path) + " 2>&1").c_str(), "r");
    ASSERT_NE(info, nullptr);
    std::string text;
    char line[256];
    while (fgets(line, sizeof line, info))
      text += line;
    pclose(info);
    EXPECT_NE(text.find("Channels       : 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Sample Rate    : 48000"), std::string::npos) << text;
    EXPECT_NE(text.find("1000 samples"), std::string::npos) << text;
    EXPECT_NE(text.find("32-bit Floating Point PCM"), std::string::npos) << text;
    const std::vector<float> back = rawValues<float>(raw);
    ASSERT_EQ(back.size(), samples.size());
    // sox decodes floats through 32-bit integers, its Wave64 reader with a
    // full scale of 32767 x 65536: equal within that precision.
    for (size_t i = 0; i < back.size(); ++i)
      ASSERT_NEAR(back[i], samples[i], 1e-7 + 4e-5 * std::fabs(samples[i])) << type << " " << i;
  }
}

TEST(qvxmmFileHandling, CreatedFileWithoutSamples)
{
  TempDir dir;
  {
    qvxmmFileHandling file(wxString::FromUTF8(dir.file("empty.wav")), qvxmmFileHandling::MODE_RIFF, true);
  }
  const Bytes expected = qvxTestRiff::text("RIFF") + Bytes{4, 0, 0, 0} + qvxTestRiff::text("WAVE");
  EXPECT_EQ(readFile(dir.file("empty.wav")), expected);
  {
    qvxmmFileHandling file(wxString::FromUTF8(dir.file("empty.w64")), qvxmmFileHandling::MODE_WAVE64, true);
  }
  const Bytes b = readFile(dir.file("empty.w64"));
  ASSERT_EQ(b.size(), 40u);
  EXPECT_EQ(qvxTestRiff::le64(b, 16), 40u);

  qvxmmFileHandling unwritable(wxString::FromUTF8(dir.file("no/such/folder/x.wav")), qvxmmFileHandling::MODE_RIFF,
                               true);
  EXPECT_FALSE(unwritable.isOpen());
  EXPECT_FALSE(unwritable.writeWave(nullptr, 0, 1, 44100));
}

// An encoded file we write with our key table: the "data" bytes on disk are
// scrambled, the pad byte after the one-digit "qvxe" payload is there, and
// the reader gives back the samples unchanged.
TEST(qvxmmFileHandling, ScrambledFileRoundTrips)
{
  TempDir dir;
  const std::string path = dir.file("enc.ewav");
  std::vector<float> samples(300);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<float>(std::cos(0.05 * i) * 0.9);
  {
    qvxmmFileHandling file(wxString::FromUTF8(path), qvxmmFileHandling::MODE_RIFF, true);
    EXPECT_FALSE(file.writeEncodingChunk(qvxmmFileHandling::kKeyCount));
    ASSERT_TRUE(file.writeEncodingChunk(5));
    ASSERT_TRUE(file.writeWave(samples.data(), 300, 1, 44100));
  }
  const Bytes b = readFile(path);
  EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "qvxe");
  EXPECT_EQ(qvxTestRiff::le32(b, 16), 1u);
  EXPECT_EQ(b[20], '5');
  EXPECT_EQ(b[21], 0); // pad byte after the odd payload
  EXPECT_EQ(std::string(b.begin() + 22, b.begin() + 26), "fmt ");
  const size_t data = 22 + 8 + 16 + 8;
  ASSERT_EQ(b.size(), data + 1200);
  uint8_t first[4];
  std::memcpy(first, samples.data(), 4);
  EXPECT_NE(b[data], first[0]);
  EXPECT_EQ(b[data] ^ first[0], qvxmmFileHandling::getKeyByte(5));

  qvxmmFileHandling file(wxString::FromUTF8(path), qvxmmFileHandling::MODE_RIFF, false);
  int number = -1;
  wxString text = "x";
  EXPECT_TRUE(file.isEncoded(number, text));
  EXPECT_EQ(number, 5);
  EXPECT_TRUE(text.empty());
  const Read r = readAll(path);
  EXPECT_EQ(r.samples, samples);
}

// Reading edge cases on hand-made files.
TEST(qvxmmFileHandling, ChunkWalking)
{
  using namespace qvxTestRiff;
  TempDir dir;
  const Bytes pcm = int16Samples({1000, -2000, 32767, -32768});
  const float expected[4] = {static_cast<float>(1000 / 32767.0), static_cast<float>(-2000 / 32767.0), 1.0f,
                             static_cast<float>(-32768 / 32767.0)};
  auto check = [&](const std::string& name, const Bytes& bytes, int64_t frames, bool readable) {
    SCOPED_TRACE(name);
    const std::string path = dir.file(name);
    writeFile(path, bytes);
    const Read r = readAll(path);
    EXPECT_EQ(r.frames, frames);
    EXPECT_EQ(r.gotData, readable);
    if (readable)
    {
      EXPECT_EQ(r.samples, std::vector<float>(expected, expected + frames));
    }
  };

  check("plain", riff({chunk("fmt ", fmt(1, 1, 44100, 16)), chunk("data", pcm)}), 4, true);
  Bytes lower = riff({chunk("fmt ", fmt(1, 1, 44100, 16)), chunk("DATA", pcm)});
  std::memcpy(lower.data(), "riff", 4);
  std::memcpy(lower.data() + 8, "ABCD", 4); // the form type is not compared
  check("case", lower, 4, true);
  check("odd chunk and pad", riff({chunk("LIST", text("abc")), chunk("fmt ", fmt(1, 1, 44100, 16)), chunk("data", pcm)}),
        4, true);
  check("data before fmt", riff({chunk("data", pcm), chunk("fmt ", fmt(1, 1, 44100, 16))}), 0, false);
  check("no data", riff({chunk("fmt ", fmt(1, 1, 44100, 16))}), 0, false);

  Bytes big = riff({chunk("fmt ", fmt(1, 1, 44100, 16)), chunk("data", pcm)});
  put32(big, 4, 100000); // outer size beyond the file: patched to its end
  check("outer too big", big, 4, true);
  Bytes trailing = riff({chunk("fmt ", fmt(1, 1, 44100, 16)), chunk("data", pcm)});
  trailing.resize(trailing.size() + 10, 0x55); // left unread
  check("trailing bytes", trailing, 4, true);

  // A "data" size beyond the file: the frame count follows the header, the
  // read is refused before anything is allocated for it.
  Bytes longData = riff({chunk("fmt ", fmt(1, 1, 44100, 16)), chunk("data", pcm)});
  put32(longData, 40, 0x7FFFFFF0);
  check("data beyond file", longData, 0x7FFFFFF0 / 2, false);

  // Formats the reader does not take.
  check("three channels", riff({chunk("fmt ", fmt(1, 3, 44100, 16)), chunk("data", int16Samples(std::vector<int16_t>(6)))}),
        2, false);
  check("tag 2", riff({chunk("fmt ", fmt(2, 1, 44100, 16)), chunk("data", pcm)}), 4, false);
  check("12 bits", riff({chunk("fmt ", fmt(1, 1, 44100, 12)), chunk("data", pcm)}), 4, false);
  check("zero channels", riff({chunk("fmt ", fmt(1, 0, 44100, 16)), chunk("data", pcm)}), 0, false);
  Bytes shortFmt = fmt(1, 1, 44100, 16);
  shortFmt.resize(6); // tag and channels only: rate and bits stay 0
  check("short fmt", riff({chunk("fmt ", shortFmt), chunk("data", pcm)}), 0, false);

  // Garbage where a chunk header should be.
  Bytes garbage = riff({chunk("fmt ", fmt(1, 1, 44100, 16)), chunk("data", pcm)});
  garbage[36] = 0x01;
  writeFile(dir.file("garbage"), garbage);
  qvxmmFileHandling g(wxString::FromUTF8(dir.file("garbage")), qvxmmFileHandling::MODE_RIFF, false);
  EXPECT_EQ(g.getDataSize(), 0);
  EXPECT_EQ(g.getChannels(), 0);
  int n = -1;
  EXPECT_EQ(g.readData(10, &n, qvxmmFileHandling::CHUNK_DATA), nullptr);

  // Not a RIFF file, too short, missing.
  for (const Bytes& bad : {text("RIFX") + Bytes(40, 0), text("RIF"), text("RIFF") + Bytes{4, 0, 0, 0}})
  {
    writeFile(dir.file("bad"), bad);
    EXPECT_FALSE(qvxmmFileHandling(wxString::FromUTF8(dir.file("bad")), qvxmmFileHandling::MODE_RIFF, false).isOpen());
  }
  EXPECT_FALSE(qvxmmFileHandling(wxString::FromUTF8(dir.file("missing")), qvxmmFileHandling::MODE_RIFF, false).isOpen());
}

TEST(qvxmmFileHandling, ReadDataLimitsFrames)
{
  using namespace qvxTestRiff;
  TempDir dir;
  std::vector<int16_t> values(200);
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<int16_t>(i * 100);
  writeFile(dir.file("a.wav"), riff({chunk("fmt ", fmt(1, 2, 22050, 16)), chunk("data", int16Samples(values))}));
  Read r = readAll(dir.file("a.wav"), qvxmmFileHandling::MODE_RIFF, 30);
  EXPECT_EQ(r.framesRead, 30);
  ASSERT_EQ(r.samples.size(), 60u);
  EXPECT_EQ(r.samples[59], static_cast<float>(5900 / 32767.0));
  r = readAll(dir.file("a.wav"), qvxmmFileHandling::MODE_RIFF, 5000);
  EXPECT_EQ(r.framesRead, 100);
  r = readAll(dir.file("a.wav"), qvxmmFileHandling::MODE_RIFF, 0);
  EXPECT_FALSE(r.gotData);
}

TEST(qvxmmFileHandling, EncodingChunk)
{
  using namespace qvxTestRiff;
  TempDir dir;
  const Bytes pcm = int16Samples({100, 200});
  struct Case
  {
    const char* payload;
    int number;
    const char* text;
    bool readable;
  } cases[] = {
      {"5", 5, "", true},
      {"abc", 0, "abc", true},
      {"0", 0, "0", true},
      {"12xyz", 12, "", true},
      {"99", 99, "", false},                    // outside our key table
      {"99999999999999999999", 2147483647, "", false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.payload);
    // Scramble with the key the number selects, as an encoder would.
    Bytes scrambled = pcm;
    for (uint8_t& byte : scrambled)
      byte ^= qvxmmFileHandling::getKeyByte(c.number);
    writeFile(dir.file("e.ewav"), riff({chunk("fmt ", fmt(1, 1, 44100, 16)), chunk("qvxe", text(c.payload)),
                                        chunk("data", scrambled)}));
    qvxmmFileHandling file(wxString::FromUTF8(dir.file("e.ewav")), qvxmmFileHandling::MODE_RIFF, false);
    int number = -1;
    wxString encodingText;
    EXPECT_TRUE(file.isEncoded(number, encodingText));
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(encodingText, c.text);
    const Read r = readAll(dir.file("e.ewav"));
    ASSERT_EQ(r.gotData, c.readable);
    if (c.readable)
    {
      EXPECT_EQ(r.samples, (std::vector<float>{static_cast<float>(100 / 32767.0), static_cast<float>(200 / 32767.0)}));
    }
  }
  writeFile(dir.file("p.wav"), riff({chunk("fmt ", fmt(1, 1, 44100, 16)), chunk("data", pcm)}));
  qvxmmFileHandling plain(wxString::FromUTF8(dir.file("p.wav")), qvxmmFileHandling::MODE_RIFF, false);
  int number = -1;
  wxString encodingText;
  EXPECT_FALSE(plain.isEncoded(number, encodingText));
  EXPECT_EQ(number, 0);
}

namespace
{
// The message boxes a reader raised, taken instead of shown.
std::vector<std::string>& messages()
{
  static std::vector<std::string> texts;
  return texts;
}
int32_t keepMessage(int32_t flags, const char* text, const char*, bool, wxWindow*)
{
  messages().push_back(text);
  return qvxMessageDefaultAnswer(flags);
}
struct MessagesTaken
{
  MessagesTaken()
  {
    messages().clear();
    qvxMessageSetPresenter(&keepMessage);
  }
  ~MessagesTaken() { qvxMessageSetPresenter(nullptr); }
  bool saidAny(const std::string& part) const
  {
    for (const std::string& m : messages())
      if (m.find(part) != std::string::npos)
        return true;
    return false;
  }
};

// A RIFF file of `empty` chunks of no payload, then "fmt " and "data".
qvxTestRiff::Bytes emptyChunksBeforeFormat(int empty, const qvxTestRiff::Bytes& pcm)
{
  using namespace qvxTestRiff;
  Bytes junk = chunk("JUNK", Bytes{});
  Bytes run;
  run.reserve(junk.size() * static_cast<size_t>(empty));
  for (int i = 0; i < empty; ++i)
    run.insert(run.end(), junk.begin(), junk.end());
  Bytes body = run + chunk("fmt ", fmt(1, 1, 44100, 16)) + chunk("data", pcm);
  Bytes b = text("RIFF") + Bytes(4, 0) + text("WAVE") + body;
  put32(b, 4, static_cast<uint32_t>(body.size() + 4));
  return b;
}
} // namespace

// Thousands of chunks before the format are walked once through a buffer:
// the read calls stay a handful, not one or more per chunk and search. One
// chunk past the cap and the file is refused, and said so.
TEST(qvxmmFileHandling, ManyChunksAreWalkedOnceUpToTheCap)
{
  TempDir dir;
  const qvxTestRiff::Bytes pcm = qvxTestRiff::int16Samples({1000, -2000, 32767, -32768});
  const std::vector<float> expected = {static_cast<float>(1000 / 32767.0), static_cast<float>(-2000 / 32767.0), 1.0f,
                                       static_cast<float>(-32768 / 32767.0)};
  const int cap = qvxmmFileHandling::kMaxChunks;

  const std::string atCap = dir.file("at-cap.wav");
  writeFile(atCap, emptyChunksBeforeFormat(cap - 2, pcm));
  {
    MessagesTaken taken;
    const long long before = static_cast<long long>(qvxTest::readCalls());
    const Read r = readAll(atCap);
    const long long calls = static_cast<long long>(qvxTest::readCalls()) - before;
    EXPECT_EQ(r.channels, 1);
    EXPECT_EQ(r.rate, 44100);
    EXPECT_EQ(r.frames, 4);
    EXPECT_EQ(r.samples, expected);
    EXPECT_TRUE(messages().empty());
    // 80 KB: two buffers' worth, read once.
    if (before >= 0)
    {
      EXPECT_LT(calls, 20) << "read calls for " << cap << " chunks";
    }
  }

  const std::string pastCap = dir.file("past-cap.wav");
  writeFile(pastCap, emptyChunksBeforeFormat(cap - 1, pcm));
  MessagesTaken taken;
  qvxmmFileHandling file(wxString::FromUTF8(pastCap), qvxmmFileHandling::MODE_RIFF, false);
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(file.getChannels(), 0);
  EXPECT_EQ(file.getDataSize(), 0);
  int n = -1;
  EXPECT_EQ(file.readData(10, &n, qvxmmFileHandling::CHUNK_DATA), nullptr);
  int number = -1;
  wxString encodingText;
  EXPECT_FALSE(file.isEncoded(number, encodingText));
  EXPECT_TRUE(taken.saidAny("holds more than " + std::to_string(cap) + " chunks")) << messages().size();
}

// A pipe, a device and a folder are refused at once with their reason: a
// pipe is not even opened for reading, so a writer's bytes stay in it (and
// with no writer nothing waits for one).
TEST(qvxmmFileHandling, RefusesWhatIsNotARegularFile)
{
  TempDir dir;
  const std::string fifo = dir.file("impulse.wav");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const qvxTestRiff::Bytes wave = qvxTestRiff::riff(
      {qvxTestRiff::chunk("fmt ", qvxTestRiff::fmt(1, 1, 44100, 16)),
       qvxTestRiff::chunk("data", qvxTestRiff::int16Samples({1, 2}))});
  // Read and write ends at once: an open that never waits, holding the bytes.
  const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, wave.data(), wave.size()), static_cast<ssize_t>(wave.size()));
  {
    MessagesTaken taken;
    qvxmmFileHandling file(wxString::FromUTF8(fifo), qvxmmFileHandling::MODE_RIFF, false);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.getDataSize(), 0);
    EXPECT_TRUE(taken.saidAny("is not a regular file"));
  }
  qvxTestRiff::Bytes left(wave.size() + 1);
  EXPECT_EQ(read(writer, left.data(), left.size()), static_cast<ssize_t>(wave.size()));
  close(writer);

  const struct
  {
    std::string path;
    const char* said;
  } cases[] = {{fifo, "is not a regular file"}, // now with no writer at all
               {"/dev/null", "is not a regular file"},
               {dir.file(""), "really a directory"},
               {dir.file("missing.wav"), "does not seem to exist"}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.path);
    MessagesTaken taken;
    qvxmmFileHandling file(wxString::FromUTF8(c.path), qvxmmFileHandling::MODE_RIFF, false);
    EXPECT_FALSE(file.isOpen());
    EXPECT_TRUE(taken.saidAny(c.said));
  }
}
