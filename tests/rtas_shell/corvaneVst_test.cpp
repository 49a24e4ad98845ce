// The shell with CorvaneVst as its ".bin", as the build lays it out: a WAVE
// file through rtas_drive read back by sox, bypass, the program inside the
// 'tkps' chunk, and both logs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/CorvaneVst/engineStore.h"
#include "tests/rtas_shell/rtasShellHarness.h"

using namespace rtasTest;

namespace {

#ifdef QVX_SANITIZED
// CorvaneVst keeps a few process-lifetime objects reachable only from its
// globals; once rtas_drive unloads it they read as leaks (its own tests
// switch leak detection off the same way).
const std::string RUN_DRIVE = std::string("ASAN_OPTIONS=detect_leaks=0 ") + QVX_RTAS_DRIVE;
#else
const std::string RUN_DRIVE = QVX_RTAS_DRIVE;
#endif

constexpr OSType TKPS = 0x746B7073;   // 'tkps'
const double MINUS_6_DB = std::exp(-6.0 / 8.656);   // 0.499993

// The shell with CorvaneVst beside it, a registry file naming a data folder
// of its own (CorvaneVst finds it beside its own file) and its session log on.
struct VstShell {
    ShellFolder folder{QVX_VST_LIBRARY, shippedBax()};
    VstShell()
    {
        unsetenv("QVX_REGISTRY");
        setenv("XDG_CONFIG_HOME", folder.file("config").c_str(), 1);
        std::filesystem::create_directory(folder.file("data"));
        qvxTest::writeFile(folder.file("registry.ini"),
                           "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" + folder.file("data") + "\n");
        qvxTest::writeFile(folder.file("data/options.ini"), "[options]\nlog=true\n");
    }
};

std::vector<uint8_t> floats(const std::string& wav)
{
    const std::string raw = qvxTest::run("sox '" + wav + "' -t f32 - 2>/dev/null");
    return std::vector<uint8_t>(raw.begin(), raw.end());
}

std::vector<float> asFloats(const std::vector<uint8_t>& bytes)
{
    std::vector<float> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

double gainThrough(qvxRtasHostDriver& driver, CEffectProcessRTAS* p)
{
    std::vector<float> in = vstTest::sine(1000.0, -12.0, 48000.0, 48000);
    std::vector<std::vector<float>> audio{in, in};
    driver.render(p, audio, 512);
    return vstTest::rms(audio[0], 24000) / vstTest::rms(in, 24000);
}

}  // namespace

TEST(RtasShellWithCorvaneVst, WaveFileThroughRtasDriveReadBySox)
{
    VstShell s;
    const std::string in = s.folder.file("in.wav"), out = s.folder.file("out.wav"),
                      bypassed = s.folder.file("bypassed.wav");
    qvxTest::run("sox -n -r 48000 -c 2 -b 32 -e floating-point '" + in + "' synth 1.5 sine 1000 sine 330 gain -12");
    const std::string drive = RUN_DRIVE + " --shell '" + s.folder.shell() + "' --in '" + in + "'";
    ASSERT_EQ(std::system((drive + " --out '" + out + "'").c_str()), 0);
    ASSERT_EQ(std::system((drive + " --out '" + bypassed + "' --bypass").c_str()), 0);

    // sox reads the output without a complaint, as 2 channels at 48000 Hz.
    EXPECT_EQ(qvxTest::run("sox --i -c '" + out + "' 2>&1"), "2\n");
    EXPECT_EQ(qvxTest::run("sox --i -r '" + out + "' 2>&1"), "48000\n");
    EXPECT_EQ(qvxTest::run("sox '" + out + "' -n 2>&1"), "");

    const std::vector<uint8_t> inBytes = floats(in);
    ASSERT_EQ(inBytes.size(), 72000u * 2 * 4);
    // Bypassed: the input bit for bit.
    EXPECT_EQ(floats(bypassed), inBytes);
    // The empty rack passes the signal once its fade-in is over.
    const std::vector<float> x = asFloats(inBytes), y = asFloats(floats(out));
    ASSERT_EQ(y.size(), x.size());
    double worst = 0;
    for (size_t i = 2 * 24000; i < x.size(); ++i)
        worst = std::max(worst, std::abs(double(y[i]) - x[i]));
    EXPECT_LT(worst, 1e-6);
    EXPECT_NE(asFloats(floats(out)), x);   // the fade-in shows: the engine ran

    // Refusals: no module, no such input, a missing option.
    const std::string tool = RUN_DRIVE;
    EXPECT_NE(std::system((tool + " --shell '" + s.folder.file("none.so") + "' --in '" + in + "' --out '" + out +
                           "' 2>/dev/null").c_str()),
              0);
    EXPECT_NE(std::system((drive + " --out '" + out + "' --in '" + s.folder.file("none.wav") + "' 2>/dev/null").c_str()), 0);
    EXPECT_NE(std::system((tool + " --in '" + in + "' 2>/dev/null").c_str()), 0);
}

TEST(RtasShellWithCorvaneVst, ProgramChunkCarriedAndRestored)
{
    VstShell s;
    qvxRtasHostDriver driver;
    ASSERT_TRUE(driver.open(s.folder.shell())) << driver.error();
    CEffectProcessRTAS* p = driver.createProcess(2, 48000);
    ASSERT_NE(p, nullptr);

    // CorvaneVst's own answer, from a copy loaded beside the test.
    std::vector<uint8_t> direct;
    {
        vstTest::PluginCopy copy;
        qvxVst2Loader loader(copy.library());
        vstTest::Effect effect(loader);
        ASSERT_NE(effect.get(), nullptr);
        effect.start();
        void* data = nullptr;
        const intptr_t n = effect.dispatch(effGetChunk, 1, 0, &data);
        ASSERT_GT(n, 0);
        direct.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + n);
    }
    int32_t size = 0;
    ASSERT_EQ(p->GetChunkSize(TKPS, &size), noErr);
    EXPECT_EQ(size, int32_t(direct.size()) + 56);
    const std::vector<uint8_t> saved = driver.saveChunk(p, TKPS);
    ASSERT_EQ(saved.size(), direct.size() + 56);
    EXPECT_EQ(reinterpret_cast<const SFicPlugInChunk*>(saved.data())->fSize, int32_t(saved.size()));
    EXPECT_TRUE(std::equal(direct.begin(), direct.end(), saved.begin() + 56));

    // A program at output -6 dB, restored into a new process.
    vstTest::PluginCopy maker;
    const std::vector<uint8_t> program = vstTest::chunkWithOutputLevel(maker, -6.0f);
    ASSERT_FALSE(program.empty());
    std::vector<uint8_t> chunk(56, 0);
    chunk.insert(chunk.end(), program.begin(), program.end());
    reinterpret_cast<SFicPlugInChunk*>(chunk.data())->fSize = int32_t(chunk.size());
    CEffectProcessRTAS* restored = driver.createProcess(2, 48000);
    ASSERT_NE(restored, nullptr);
    ASSERT_EQ(driver.restoreChunk(restored, TKPS, chunk), noErr);
    EXPECT_NEAR(gainThrough(driver, restored), MINUS_6_DB, 1e-5);

    // A size word of 56 changes nothing.
    CEffectProcessRTAS* untouched = driver.createProcess(2, 48000);
    ASSERT_NE(untouched, nullptr);
    reinterpret_cast<SFicPlugInChunk*>(chunk.data())->fSize = 56;
    ASSERT_EQ(driver.restoreChunk(untouched, TKPS, chunk), noErr);
    EXPECT_NEAR(gainThrough(driver, untouched), 1.0, 1e-5);
    driver.close();

    const std::string log = s.folder.log();
    EXPECT_EQ(log.rfind("Creating log file\n", 0), 0u) << log.substr(0, 200);
    EXPECT_NE(log.find("EXIT SCOPE: SetChunk\n"), std::string::npos);
    const std::string session = qvxTest::readFile(s.folder.file("data/Session.htm"));
    EXPECT_NE(session.find("Log from above:"), std::string::npos) << session.substr(0, 400);
    EXPECT_NE(session.find("ENTER SCOPE: GetChunkSize"), std::string::npos);
}

// Input rtas_drive cannot play is refused with a word on the file and a
// non-zero exit, and no output appears that could pass for a result.
TEST(RtasShellWithCorvaneVst, RtasDriveRefusesInputItCannotPlay)
{
    VstShell s;
    const auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    // 16-bit PCM, stereo, 48000 Hz.
    const std::string fmt = "fmt " + le32(16) + std::string("\x01\x00\x02\x00", 4) + le32(48000) + le32(192000) +
                            std::string("\x04\x00\x10\x00", 4);
    const auto riff = [&](const std::string& body) { return "RIFF" + le32(uint32_t(4 + body.size())) + "WAVE" + body; };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no data chunk", riff(fmt)},
        {"an empty data chunk", riff(fmt + "data" + le32(0))},
        {"a data chunk cut short", riff(fmt + "data" + le32(4000) + std::string(10, '\x01'))},
        {"an empty file", ""},
        {"text", "hello, this is no sound\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string in = s.folder.file("bad.wav"), out = s.folder.file("out.wav");
        std::filesystem::remove(out);
        qvxTest::writeFile(in, c.bytes);
        const std::string said = qvxTest::run(RUN_DRIVE + " --shell '" + s.folder.shell() + "' --in '" + in +
                                              "' --out '" + out + "' 2>&1; echo \"exit $?\"");
        EXPECT_NE(said.find("bad.wav"), std::string::npos) << said;
        EXPECT_EQ(said.find("exit 0"), std::string::npos) << said;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}
