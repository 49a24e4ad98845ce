// The VST host module: its record (sizes, checks on what it takes in, the
// plug-in's state compressed or as parameters, a missing plug-in kept), its
// levels and ids, and its audio in both engines against LSP's Delay
// Compensator Stereo run alone through our loader; a whole program carrying
// the plug-in into a new engine, found again by its id.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "CorvaneTrion/modules/effects/vsthost.h"
#include "platform/vst2/qvxVst2Loader.h"
#include "engine/vsthost/qvxVSThostGuiSeam.h"
#include "engine/vsthost/qvxVstPluginList.h"
#include "storage/programs/qvxOptions.h"
#include "tests/engine/vsthost/keepLspLoaded.h"
#include "tests/engine/vsthost/recorderAccess.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxModuleHarness.h"
#include "tests/support/qvxReadCalls.h"

using namespace qvxModuleHarness;
using namespace vsthostIds;

namespace {

const char* const LSP_DELAY = "/usr/lib/vst/lsp-plugins/comp-delay-stereo.so";
constexpr uint32_t kDelayId = 1903196018u;
constexpr double kPi = 3.14159265358979323846;

qvxRecorderState* recorder()
{
    static qvxRecorderState* r = qvxRecorderOf(QVX_RECORDER_PLUGIN);
    return r;
}

std::string display(AEffect* e, int32_t index)
{
    char text[256] = {};
    qvxVst2Dispatch(e, effGetParamDisplay, index, 0, text);
    return text;
}

// The list file of the process's data folder, naming the given libraries.
void writeList(const std::vector<std::pair<uint32_t, std::string>>& entries)
{
    qvxVstPluginList list;
    for (const auto& e : entries)
        list.m_plugins.push_back({"plug-in", e.second, e.first, true});
    list.m_crc = 1;
    ASSERT_TRUE(list.savePluginList());
}

vsthostPreset recordOf(const std::vector<uint8_t>& bytes)
{
    vsthostPreset p;
    EXPECT_EQ(bytes.size(), sizeof p);
    std::memcpy(static_cast<void*>(&p), bytes.data(), sizeof p);
    return p;
}

std::vector<uint8_t> bytesOf(const vsthostPreset& p)
{
    const auto* b = reinterpret_cast<const uint8_t*>(&p);
    return std::vector<uint8_t>(b, b + sizeof p);
}

template <typename E>
class VstHostModule : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Module = vsthost<T, Q>;
    void SetUp() override
    {
        ASSERT_NE(recorder(), nullptr);
        *recorder() = qvxRecorderState();
        Messages::record();
        writeList({});
    }
    Bench<T, Q> bench;
    typename Bench<T, Q>::Owned module = bench.create("vsthost");
    Module& host() { return *dynamic_cast<Module*>(module.get()); }
    // Prepared for the stream rate (the 64-bit engine runs at four times it).
    void prepareAt(float streamRate)
    {
        bench.setRate(streamRate);
        bench.prepare(*module);
    }
};
TYPED_TEST_SUITE(VstHostModule, Engines);

}  // namespace

TYPED_TEST(VstHostModule, RecordSizesLevelsAndIds)
{
    ASSERT_TRUE(this->module);
    EXPECT_EQ(this->module->getStateSize(), 10452);
    EXPECT_EQ(this->module->getCategory(), 1);
    for (int32_t n : {10452, 10722})
        EXPECT_TRUE(this->module->hasStateSize(n)) << n;
    for (int32_t n : {0, 10451, 10453, 10721, 10723})
        EXPECT_FALSE(this->module->hasStateSize(n)) << n;
    EXPECT_EQ(this->bench.record(*this->module), std::vector<uint8_t>(10452, 0));
    this->prepareAt(48000);

    // Levels: stored as given, read sanitised; with no plug-in loaded the
    // module passes its input through, as a preparation leaves it, so the
    // gains wait for a plug-in.
    EXPECT_TRUE(this->bench.setFloat(*this->module, kInputLevel, std::nanf("")));
    EXPECT_TRUE(std::isnan(this->host().state().fInputLevel));
    EXPECT_EQ(this->bench.getFloat(*this->module, kInputLevel), 0.5f);
    EXPECT_TRUE(this->bench.setFloat(*this->module, kOutputLevel, -FLT_MAX));
    EXPECT_TRUE(this->bench.setFloat(*this->module, kOutputLevel, -6.0f));
    EXPECT_EQ(this->host().state().fOutputLevel, -6.0f);
    EXPECT_EQ(double(this->host().inputGain()), 1.0);
    EXPECT_EQ(double(this->host().outputGain()), 1.0);

    // No plug-in: nothing loaded, name "", program names "".
    EXPECT_FALSE(this->bench.getBool(*this->module, kLoaded));
    std::string text = "x";
    EXPECT_FALSE(this->module->getParameterTextLocked(kName, &text));
    EXPECT_EQ(text, "");

    // The recorder: its name, its programs named by index, kProgram choosing one.
    ASSERT_TRUE(this->host().host().loadPlugin(QVX_RECORDER_PLUGIN));
    EXPECT_TRUE(this->bench.getBool(*this->module, kLoaded));
    this->module->getParameterTextLocked(kName, &text);
    EXPECT_EQ(text, "Recorder");
    EXPECT_TRUE(this->module->setParameterInt(kProgramIndex, 2));
    this->module->getParameterTextLocked(kProgramName, &text);
    EXPECT_EQ(text, "Program 2");
    this->module->getParameterTextLocked(kProgramName, &text);   // index -1 now
    EXPECT_EQ(text, "");
    EXPECT_TRUE(this->module->setParameterInt(kProgram, 3));
    EXPECT_EQ(recorder()->program, 3);

    // MIDI reaches the plug-in at the start of the next block.
    this->module->OnMidiMessage(0x90, 64, 99);
    std::vector<double> x(256, 0.0);
    this->bench.render(*this->module, x, 256);
    bool sent = false;
    for (int32_t k = 0; k < recorder()->callCount; ++k)
        sent = sent || (recorder()->calls[k].opcode == effProcessEvents && recorder()->calls[k].midi[1] == 64);
    EXPECT_TRUE(sent);
}

TYPED_TEST(VstHostModule, ChunksCompressedWhenSmallerAndParametersUpTo10240Bytes)
{
    recorder()->chunks = true;
    this->prepareAt(48000);
    ASSERT_TRUE(this->host().host().loadPlugin(QVX_RECORDER_PLUGIN));
    struct Case {
        int32_t size;
        bool compressible;
        int32_t compressed;   // expected iCompressed; -1: nothing stored
    };
    for (const Case c : {Case{20000, true, 1}, Case{5000, false, 0}, Case{20000, false, -1}, Case{12, false, 0}}) {
        recorder()->chunkSize = c.size;
        recorder()->compressibleChunk = c.compressible;
        Messages::record();
        const vsthostPreset p = recordOf(this->bench.record(*this->module));
        EXPECT_EQ(uint32_t(p.iUniqueID), 0x52656331u);
        EXPECT_STREQ(p.szName, "Recorder");
        EXPECT_EQ(p.iParamCount, 0);
        if (c.compressed < 0) {
            EXPECT_EQ(p.iDataSize, 0);
            ASSERT_EQ(Messages::texts().size(), 1u);
            EXPECT_NE(Messages::texts()[0].find("requires a program storage larger"), std::string::npos);
            continue;
        }
        EXPECT_EQ(p.iCompressed, c.compressed) << c.size;
        EXPECT_LE(p.iDataSize, 10240);
        // Back in: the plug-in receives the chunk as it gave it.
        recorder()->lastSetChunkSize = 0;
        ASSERT_EQ(this->bench.load(*this->module, bytesOf(p)), 1);
        this->bench.prepare(*this->module);
        ASSERT_EQ(recorder()->lastSetChunkSize, c.size);
        EXPECT_EQ(std::memcmp(recorder()->lastSetChunk, recorder()->chunk, size_t(c.size)), 0);
    }
}

TYPED_TEST(VstHostModule, ParametersWithoutChunks2560KeptAnd2561Refused)
{
    for (int32_t n : {2560, 2561}) {
        *recorder() = qvxRecorderState();
        recorder()->numParams = n;
        this->prepareAt(48000);
        ASSERT_TRUE(this->host().host().loadPlugin(QVX_RECORDER_PLUGIN));
        for (int32_t i = 0; i < n; ++i)
            recorder()->params[i] = float(i % 100) / 100.0f;
        Messages::record();
        const vsthostPreset p = recordOf(this->bench.record(*this->module));
        if (n == 2561) {
            EXPECT_EQ(p.iDataSize, 0);
            EXPECT_EQ(p.iParamCount, 0);
            EXPECT_EQ(Messages::texts().size(), 1u);
            continue;
        }
        EXPECT_EQ(p.iDataSize, 10240);
        EXPECT_EQ(p.iParamCount, 2560);
        EXPECT_EQ(p.iCompressed, 0);
        for (int32_t i = 0; i < n; ++i)
            recorder()->params[i] = 0.0f;
        ASSERT_EQ(this->bench.load(*this->module, bytesOf(p)), 1);
        this->bench.prepare(*this->module);
        for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(recorder()->params[i], float(i % 100) / 100.0f) << i;
    }
}

TYPED_TEST(VstHostModule, BadRecordsAreRefusedWhole)
{
    vsthostPreset good{};
    good.iUniqueID = 0x7777;
    std::strcpy(good.szName, "Gone");
    good.iDataSize = 8;
    good.fInputLevel = 3.0f;
    ASSERT_EQ(this->bench.load(*this->module, bytesOf(good)), 1);
    const std::vector<uint8_t> kept = this->bench.record(*this->module);
    std::vector<uint8_t> garbage(40, 0x5a);
    struct Bad {
        const char* why;
        void (*spoil)(vsthostPreset&);
    };
    const Bad bad[] = {
        {"negative size", [](vsthostPreset& p) { p.iDataSize = -1; }},
        {"size past the data", [](vsthostPreset& p) { p.iDataSize = 10241; }},
        {"negative count", [](vsthostPreset& p) { p.iParamCount = -1; }},
        {"count past the size", [](vsthostPreset& p) { p.iParamCount = 3; }},
        {"name without its end", [](vsthostPreset& p) { std::memset(p.szName, 'n', sizeof p.szName); }},
        {"chunk that is no zlib or gzip stream",
         [](vsthostPreset& p) {
             p.iCompressed = 1;
             p.iDataSize = 40;
             std::memset(p.data, 0x5a, 40);
         }},
    };
    // Refused in a record of either size, behind a header that would switch
    // the module off and make it mono: the module keeps its switches too.
    const std::vector<uint8_t> keptBlob = this->bench.blob(*this->module);
    ASSERT_EQ(qvxGetLEInt32(keptBlob.data()), QVX_SWITCH_ON);
    ASSERT_EQ(qvxGetLEInt32(keptBlob.data() + 4), QVX_SWITCH_ON);
    for (const Bad& b : bad) {
        for (int32_t size : {int32_t(sizeof(vsthostPreset)), kVsthostLongStateSize}) {
            vsthostPreset p = good;
            p.iUniqueID = 0x1234;
            b.spoil(p);
            std::vector<uint8_t> blob(8 + size_t(size), 0xee);
            qvxPutLEInt32(blob.data(), 0);
            qvxPutLEInt32(blob.data() + 4, 0);
            std::memcpy(blob.data() + 8, &p, sizeof p);
            EXPECT_EQ(this->module->setPreset(blob.data(), int32_t(blob.size()), QVX_BLOB_SHORT), 0)
                << b.why << " " << size;
            EXPECT_EQ(firstDifference(this->bench.blob(*this->module), keptBlob), -1) << b.why << " " << size;
        }
    }
    // A gzip stream inflates as well as a zlib one.
    std::vector<uint8_t> chunk(3000, 7);
    z_stream z{};
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    vsthostPreset gz = good;
    z.next_in = chunk.data();
    z.avail_in = uInt(chunk.size());
    z.next_out = gz.data;
    z.avail_out = sizeof gz.data;
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    gz.iDataSize = int32_t(sizeof gz.data - z.avail_out);
    deflateEnd(&z);
    gz.iCompressed = 1;
    EXPECT_EQ(this->bench.load(*this->module, bytesOf(gz)), 1);
    EXPECT_TRUE(this->host().hasPendingState());
}

// A record whose 10 KB inflate to 10 MiB: the module keeps the 10 KB while
// its plug-in is missing, hands the plug-in the 10 MiB once it is there, and
// a stream that breaks off hands it nothing.
TYPED_TEST(VstHostModule, CompressedDataStaysCompressedUntilThePluginTakesIt)
{
    const std::vector<uint8_t> chunk(10u << 20, 0);
    vsthostPreset p{};
    p.iUniqueID = 0x52656331;
    std::strcpy(p.szName, "Recorder");
    uLongf packed = sizeof p.data;
    ASSERT_EQ(compress2(p.data, &packed, chunk.data(), uLong(chunk.size()), 9), Z_OK);
    p.iDataSize = int32_t(packed);
    p.iCompressed = 1;

    ASSERT_EQ(this->bench.load(*this->module, bytesOf(p)), 1);
    EXPECT_EQ(this->host().pendingBytes(), size_t(p.iDataSize));
    this->prepareAt(48000);
    ASSERT_FALSE(this->host().host().isLoaded());
    EXPECT_EQ(this->host().pendingBytes(), size_t(p.iDataSize));
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), bytesOf(p)), -1);

    writeList({{0x52656331u, QVX_RECORDER_PLUGIN}});
    this->bench.prepare(*this->module);
    ASSERT_TRUE(this->host().host().isLoaded());
    EXPECT_EQ(recorder()->lastSetChunkSize, int32_t(chunk.size()));
    EXPECT_EQ(this->host().pendingBytes(), 0u);

    // The same stream cut short: taken, and at the prepare nothing goes to
    // the plug-in.
    vsthostPreset cut = p;
    cut.iDataSize = p.iDataSize / 2;
    recorder()->lastSetChunkSize = -1;
    ASSERT_EQ(this->bench.load(*this->module, bytesOf(cut)), 1);
    this->bench.prepare(*this->module);
    EXPECT_EQ(recorder()->lastSetChunkSize, -1);
    EXPECT_FALSE(this->host().hasPendingState());
}

TYPED_TEST(VstHostModule, MissingPluginKeepsItsRecordAndALongerRecordIsTaken)
{
    writeList({{0x52656331u, QVX_RECORDER_PLUGIN}});
    vsthostPreset p{};
    p.iUniqueID = 0x7777;
    std::strcpy(p.szName, "Gone");
    p.iDataSize = 100;
    for (int k = 0; k < 100; ++k)
        p.data[k] = uint8_t(k * 3);
    p.fInputLevel = -4.0f;
    p.fOutputLevel = 2.5f;
    p.reserved[5] = 9;
    ASSERT_EQ(this->bench.load(*this->module, bytesOf(p)), 1);
    this->prepareAt(48000);
    EXPECT_FALSE(this->host().host().isLoaded());
    EXPECT_EQ(double(this->host().inputGain()), 1.0);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), bytesOf(p)), -1);
    bool told = false;
    for (const std::string& t : Messages::texts())
        told = told || t.find("Could not find VST plug-in Gone") != std::string::npos;
    EXPECT_TRUE(told);

    // A 10722-byte record: the first 10452 bytes, and the plug-in it names
    // found by its id.
    std::vector<uint8_t> longer(8 + 10722, 0xee);
    qvxPutLEInt32(longer.data(), QVX_SWITCH_ON);
    qvxPutLEInt32(longer.data() + 4, 0);
    vsthostPreset r{};
    r.iUniqueID = 0x52656331;
    std::strcpy(r.szName, "Recorder");
    std::memcpy(longer.data() + 8, &r, sizeof r);
    ASSERT_EQ(this->module->setPreset(longer.data(), int32_t(longer.size()), QVX_BLOB_SHORT), 1);
    this->bench.prepare(*this->module);
    EXPECT_TRUE(this->host().host().isLoaded());
    EXPECT_EQ(this->host().host().m_sName, "Recorder");
}

// A plug-in whose library has gone (uninstalled since the list was made):
// one message, at the first prepare only, names it, its path and why; the
// module keeps naming it by its record and passes the sound through; once
// the library is back the next prepare loads it.
TYPED_TEST(VstHostModule, AGonePluginIsNamedWithItsPathAndWhy)
{
    qvxTest::TempDir folder;
    const std::string gone = folder.file("Recorder.so");
    writeList({{0x52656331u, gone}});
    vsthostPreset p{};
    p.iUniqueID = 0x52656331;
    std::strcpy(p.szName, "Recorder");
    ASSERT_EQ(this->bench.load(*this->module, bytesOf(p)), 1);
    Messages::record();
    this->prepareAt(48000);
    this->bench.prepare(*this->module);
    EXPECT_FALSE(this->host().host().isLoaded());
    ASSERT_EQ(Messages::texts().size(), 1u);
    const std::string& told = Messages::texts()[0];
    EXPECT_NE(told.find("The VST plug-in Recorder could not be loaded"), std::string::npos) << told;
    EXPECT_NE(told.find(gone), std::string::npos) << told;
    EXPECT_NE(told.find("the library is not there"), std::string::npos) << told;
    std::string name;
    this->module->getParameterTextLocked(kName, &name);
    EXPECT_EQ(name, "Recorder");
    bool loaded = true;
    this->module->getParameterBool(kLoaded, &loaded);
    EXPECT_FALSE(loaded);

    std::filesystem::create_symlink(QVX_RECORDER_PLUGIN, gone);
    this->bench.prepare(*this->module);
    EXPECT_TRUE(this->host().host().isLoaded());
    EXPECT_EQ(Messages::texts().size(), 1u);
}

// LSP's delay compensator set to 100 samples: the float module moves an
// impulse by exactly that and plays sines as the plug-in does alone; the
// 64-bit module runs it at the stream rate between its rate filters.
TYPED_TEST(VstHostModule, DelayCompensatorInTheChain)
{
    constexpr int32_t kBlock = 256;
    this->prepareAt(48000);
    ASSERT_TRUE(this->host().host().loadPlugin(LSP_DELAY));
    keepLspLoaded();
    AEffect* e = this->host().host().effect();
    e->setParameter(e, 3, 0.01f);
    ASSERT_EQ(display(e, 3), "100");
    if (this->Q == 0) {
        std::vector<double> impulse(4096, 0.0);
        impulse[10] = 1.0;
        const std::vector<double> out = this->bench.render(*this->module, impulse, kBlock);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], i == 110 ? 1.0 : 0.0) << i;

        // The same sine through the plug-in alone.
        qvxVst2Loader loader(LSP_DELAY);
        AEffect* alone = loader.createEffect([](AEffect*, int32_t op, int32_t, intptr_t, void*, float) -> intptr_t {
            return op == audioMasterVersion ? 2400 : 0;
        });
        ASSERT_NE(alone, nullptr);
        qvxVst2Dispatch(alone, effOpen);
        alone->setParameter(alone, 3, 0.01f);
        qvxVst2Dispatch(alone, effSetSampleRate, 0, 0, nullptr, 48000.0f);
        qvxVst2Dispatch(alone, effSetBlockSize, 0, kBlock);
        qvxVst2Dispatch(alone, effMainsChanged, 0, 1);
        std::vector<double> sine(size_t(kBlock) * 188);
        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = 0.5 * std::sin(2.0 * kPi * 997.0 * double(i) / 48000.0);
        const std::vector<double> ours = this->bench.render(*this->module, sine, kBlock);
        std::vector<float> l(sine.begin(), sine.end()), r(l);
        for (size_t at = 0; at < l.size(); at += kBlock) {
            float* io[2] = {l.data() + at, r.data() + at};
            alone->processReplacing(alone, io, io, kBlock);
        }
        for (size_t i = 4800; i < sine.size(); ++i)
            ASSERT_NEAR(ours[i], double(l[i]), 1e-6) << i;
        qvxVst2Dispatch(alone, effMainsChanged, 0, 0);
        qvxVst2Dispatch(alone, effClose);
    } else {
        // 192 kHz in the module: 400 samples of the plug-in plus the road
        // down to the stream rate and up again.
        std::vector<double> impulse(8192, 0.0);
        impulse[40] = 1.0;
        const std::vector<double> out = this->bench.render(*this->module, impulse, kBlock);
        double sum = 0.0, weighted = 0.0;
        for (size_t i = 0; i < out.size(); ++i) {
            sum += out[i];
            weighted += out[i] * double(i);
        }
        EXPECT_NEAR(weighted / sum - 40.0, 400.0 + TestFixture::Module::kRoadLatency, 1.0);
        EXPECT_NEAR(sum, 1.0, 1e-3);

        std::vector<double> sine(192000);
        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] = 0.5 * std::sin(2.0 * kPi * 1000.0 * double(i) / 192000.0);
        const std::vector<double> s = this->bench.render(*this->module, sine, kBlock);
        double in2 = 0.0, out2 = 0.0;
        for (size_t i = 96000; i < s.size(); ++i) {
            in2 += sine[i] * sine[i];
            out2 += s[i] * s[i];
        }
        EXPECT_NEAR(10.0 * std::log10(out2 / in2), 0.0, 0.05);

        const std::vector<double> dc = this->bench.render(*this->module, std::vector<double>(48000, 0.5), kBlock);
        EXPECT_NEAR(dc.back(), 0.5, 1e-4);
    }
}

// The road to a plug-in at the stream rate and back, with the recorder
// (which passes its input through) at 48 kHz: sines up to 18 kHz come out
// at their level and exactly as late as the module reports; in the 64-bit
// engine a tone the stream rate cannot hold goes rather than folding back
// into the band.
TYPED_TEST(VstHostModule, RoadToTheStreamRateIsFlatAndItsDelayCounted)
{
    this->prepareAt(48000);
    ASSERT_TRUE(this->host().host().loadPlugin(QVX_RECORDER_PLUGIN));
    const double rate = this->Q == 0 ? 48000.0 : 192000.0;
    const int32_t latency = this->host().getLatencySamples();
    EXPECT_EQ(latency, this->Q == 0 ? 0 : TestFixture::Module::kRoadLatency);
    const auto through = [&](double hz, double* gainDb, double* residualDb) {
        this->host().OnRest();
        std::vector<double> x(size_t(rate / 4));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.5 * std::sin(2.0 * kPi * hz * double(i) / rate);
        const std::vector<double> y = this->bench.render(*this->module, x, 256);
        double in2 = 0.0, out2 = 0.0, err2 = 0.0;
        for (size_t i = x.size() / 2; i < x.size(); ++i) {
            const double delayed = x[i - size_t(latency)];
            in2 += delayed * delayed;
            out2 += y[i] * y[i];
            err2 += (y[i] - delayed) * (y[i] - delayed);
        }
        *gainDb = 10.0 * std::log10(out2 / in2);
        *residualDb = 10.0 * std::log10(std::max(err2, 1e-300) / in2);
    };
    for (double hz : {20.0, 1000.0, 5000.0, 10000.0, 15000.0, 18000.0}) {
        SCOPED_TRACE(hz);
        double gain = 0.0, residual = 0.0;
        through(hz, &gain, &residual);
        EXPECT_NEAR(gain, 0.0, 0.05);
        EXPECT_LT(residual, -50.0);
    }
    if (this->Q == 1) {
        double gain = 0.0, residual = 0.0;
        through(31000.0, &gain, &residual);
        EXPECT_LT(gain, -70.0);
    }
}

// The rack's anti-denormal noise is the rack's own: a plug-in in a rack fed
// silence hears zeros, and a quiet signal still reaches it.
TYPED_TEST(VstHostModule, APluginHearsSilenceAsZeros)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    qvxModuleHarness::Engine<T, Q> engine;
    engine.setExternalSampleRate(48000);
    engine.setChannels(2);
    engine.insertModuleLast(engine.findModuleCore("vsthost"));
    ASSERT_EQ(engine.getChain().size(), 1u);
    auto* module = dynamic_cast<vsthost<T, Q>*>(engine.getChain()[0]);
    ASSERT_TRUE(module->host().loadPlugin(QVX_RECORDER_PLUGIN));
    engine.prepareProcessing();
    std::vector<float> left(256, 0.0f), right(256, 0.0f), outL(256), outR(256);
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outL.data(), outR.data()};
    for (int k = 0; k < 40; ++k)
        engine.processHostBlock(in, out, 256);
    const int32_t blocks = [] {
        int32_t n = 0;
        for (int32_t k = 0; k < recorder()->callCount; ++k)
            n += recorder()->calls[k].opcode == qvxRecorderState::kProcess;
        return n;
    }();
    ASSERT_GT(blocks, 0);
    EXPECT_EQ(recorder()->inputPeak, 0.0f);
    // -70 dBFS, just above where the rack hears its input as silence.
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = i % 2 ? 3e-4f : -3e-4f;
    for (int k = 0; k < 40; ++k)
        engine.processHostBlock(in, out, 256);
    EXPECT_GT(recorder()->inputPeak, 1e-4f);
}

// A plug-in picked in the manager joins a module of a rack: the record names
// it, the levels set before are heard from then on; a pick that does not
// load tells the player the path and why, and the plug-in heard stays.
TYPED_TEST(VstHostModule, APickedPluginJoinsAndABadPickChangesNothing)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    qvxModuleHarness::Engine<T, Q> engine;
    engine.setExternalSampleRate(48000);
    engine.insertModuleLast(engine.findModuleCore("vsthost"));
    auto* module = dynamic_cast<vsthost<T, Q>*>(engine.getChain()[0]);
    ASSERT_NE(module, nullptr);
    module->setParameterFloat(kInputLevel, -6.0f);
    EXPECT_EQ(double(module->inputGain()), 1.0);
    ASSERT_TRUE(module->swapInPlugin(QVX_RECORDER_PLUGIN));
    EXPECT_TRUE(module->host().isLoaded());
    EXPECT_EQ(module->state().iUniqueID, 0x52656331);
    EXPECT_STREQ(module->state().szName, "Recorder");
    EXPECT_NEAR(double(module->inputGain()), std::exp(-6.0 / 8.656), 1e-6);

    Messages::record();
    const std::string bad = "/nonexistent/folder/Gone.so";
    EXPECT_FALSE(module->swapInPlugin(bad));
    ASSERT_EQ(Messages::texts().size(), 1u);
    EXPECT_NE(Messages::texts()[0].find(bad), std::string::npos) << Messages::texts()[0];
    EXPECT_NE(Messages::texts()[0].find("not there"), std::string::npos) << Messages::texts()[0];
    EXPECT_TRUE(module->host().isLoaded());
    EXPECT_STREQ(module->state().szName, "Recorder");
}

// A plug-in picked in the manager that delays its sound otherwise than the
// one it replaces: the rack's latency is worked out again and the host told,
// with no edit's skip ending after the swap to tell it.
TYPED_TEST(VstHostModule, APickedPluginsLatencyIsTold)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    qvxModuleHarness::Engine<T, Q> engine;
    engine.setExternalSampleRate(48000);
    engine.insertModuleLast(engine.findModuleCore("vsthost"));
    auto* module = dynamic_cast<vsthost<T, Q>*>(engine.getChain()[0]);
    ASSERT_NE(module, nullptr);
    recorder()->initialDelay = 0;
    ASSERT_TRUE(module->swapInPlugin(QVX_RECORDER_PLUGIN));
    const int32_t before = engine.getLatencySamples();
    recorder()->initialDelay = 100;
    ASSERT_TRUE(module->swapInPlugin(QVX_RECORDER_PLUGIN));
    recorder()->initialDelay = 0;
    ASSERT_EQ(module->host().effect()->initialDelay, 100);
    EXPECT_EQ(engine.getLatencySamples() - before, 100);
}

// A block far longer than the usual host block reaches the plug-in in
// blocks it can take, and plays as the same input in short blocks does.
TYPED_TEST(VstHostModule, LongBlocksPlayAsShortOnes)
{
    this->prepareAt(48000);
    ASSERT_TRUE(this->host().host().loadPlugin(QVX_RECORDER_PLUGIN));
    // 9000 host frames: in the 64-bit engine 36000 samples, three plug-in blocks.
    const int32_t longBlock = this->Q == 0 ? 9000 : 36000;
    std::vector<double> x(size_t(longBlock) * 2);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5 * std::sin(2.0 * kPi * 440.0 * double(i) / double(this->Q == 0 ? 48000 : 192000));
    const std::vector<double> shortBlocks = this->bench.render(*this->module, x, 256);
    this->host().OnRest();
    recorder()->callCount = 0;
    const std::vector<double> longBlocks = this->bench.render(*this->module, x, longBlock);
    int32_t frames = 0;
    for (int32_t k = 0; k < recorder()->callCount; ++k) {
        const qvxRecorderCall& c = recorder()->calls[k];
        if (c.opcode != qvxRecorderState::kProcess)
            continue;
        EXPECT_LE(c.value, this->Q == 0 ? longBlock : 4096);
        frames += int32_t(c.value);
    }
    EXPECT_EQ(frames, this->Q == 0 ? 2 * longBlock : 2 * longBlock / 4);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(longBlocks[i], shortBlocks[i], 1e-6) << i;
}

// A program with the delay compensator, loaded into a new engine: the
// module finds the plug-in by its id in the list and hands it its chunk.
TYPED_TEST(VstHostModule, ProgramIntoANewEngine)
{
    writeList({{kDelayId, LSP_DELAY}});
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    qvxModuleHarness::Engine<T, Q> first;
    first.setExternalSampleRate(48000);
    first.insertModuleLast(first.findModuleCore("vsthost"));
    ASSERT_EQ(first.getChain().size(), 1u);
    auto* one = dynamic_cast<vsthost<T, Q>*>(first.getChain()[0]);
    ASSERT_TRUE(one->host().loadPlugin(LSP_DELAY));
    keepLspLoaded();
    AEffect* e = one->host().effect();
    e->setParameter(e, 3, 0.01f);
    e->setParameter(e, 8, 0.25f);
    void* raw = nullptr;
    const intptr_t chunkSize = qvxVst2Dispatch(e, effGetChunk, 1, 0, &raw);
    ASSERT_GT(chunkSize, 0);
    const std::vector<uint8_t> chunk(static_cast<uint8_t*>(raw), static_cast<uint8_t*>(raw) + chunkSize);
    uint8_t* program = nullptr;
    int32_t length = 0;
    ASSERT_TRUE(first.getPreset(&program, &length));

    qvxModuleHarness::Engine<T, Q> second;
    second.setExternalSampleRate(48000);
    ASSERT_TRUE(second.setPreset(program, length, false));
    delete[] program;
    ASSERT_EQ(second.getChain().size(), 1u);
    auto* two = dynamic_cast<vsthost<T, Q>*>(second.getChain()[0]);
    ASSERT_TRUE(two->host().isLoaded());
    EXPECT_EQ(uint32_t(two->host().getUniqueID()), kDelayId);
    AEffect* f = two->host().effect();
    ASSERT_EQ(f->numParams, 11);
    for (int32_t i = 0; i < 11; ++i)
        EXPECT_EQ(f->getParameter(f, i), e->getParameter(e, i)) << i;
    const vsthostPreset stored = two->state();
    EXPECT_EQ(stored.iCompressed, 1);
    std::vector<uint8_t> inflated;
    ASSERT_TRUE((vsthost<T, Q>::inflateChunk(stored.data, size_t(stored.iDataSize), inflated)));
    EXPECT_EQ(inflated, chunk);
}

namespace {

// A GUI seam without windows that keeps what is posted to the GUI thread.
struct PostingGui : qvxVSThostGuiMaker {
    std::vector<std::function<void()>> posted;
    int editorsOpened = 0;
    bool isGuiThread() override { return true; }
    void post(std::function<void()> work) override { posted.push_back(std::move(work)); }
    qvxWindowHandle windowOf(qvxPanelHandle) override { return nullptr; }
    void openEditor(qvxWindowHandle, qvxVSThost*) override { ++editorsOpened; }
    std::string runManager(qvxWindowHandle, bool*) override { return std::string(); }
};

}  // namespace

// kEditor opens the editor later on the GUI thread, outside the engine lock;
// a module gone by then opens nothing. Without a GUI nothing is posted.
TYPED_TEST(VstHostModule, EditorRequestIsPostedAndDroppedWhenTheModuleIsGone)
{
    this->prepareAt(48000);
    ASSERT_TRUE(this->host().host().loadPlugin(QVX_RECORDER_PLUGIN));
    EXPECT_TRUE(this->module->setParameterBool(kEditor, false));
    PostingGui gui;
    qvxSetVSThostGuiMaker(&gui);
    EXPECT_TRUE(this->module->setParameterBool(kEditor, false));
    ASSERT_EQ(gui.posted.size(), 1u);
    EXPECT_EQ(gui.editorsOpened, 0);
    gui.posted[0]();
    EXPECT_EQ(gui.editorsOpened, 1);
    EXPECT_TRUE(this->module->setParameterBool(kEditor, false));
    ASSERT_EQ(gui.posted.size(), 2u);
    this->module.reset();
    gui.posted[1]();
    EXPECT_EQ(gui.editorsOpened, 1);
    qvxSetVSThostGuiMaker(nullptr);
}

namespace {

// A manager in which the player turns automatic scanning over.
struct TogglingManager : PostingGui {
    std::string runManager(qvxWindowHandle, bool* autoScan) override
    {
        *autoScan = !*autoScan;
        return std::string();
    }
};

}  // namespace

// A rack of 128 hosts with a long options file: the file is read once for
// them all, and taking them away writes nothing; a choice made in one
// module's manager is written when it goes.
TYPED_TEST(VstHostModule, ManyHostsReadTheOptionsOnceAndWriteOnlyAChange)
{
    const std::string options = qvxOptions::path();
    ASSERT_FALSE(options.empty());
    const bool hadOptions = access(options.c_str(), F_OK) == 0;
    const std::string previous = hadOptions ? qvxTest::readFile(options) : std::string();
    std::string text = "[options]\r\nAuto Scan VSTs = false\r\n";
    for (int k = 0; k < 100000; ++k)
        text += "key " + std::to_string(k) + " = " + std::to_string(k) + "\r\n";
    qvxTest::writeFile(options, text);
    struct stat written;
    ASSERT_EQ(stat(options.c_str(), &written), 0);
    // Until the file clock is past the write, the file could change unseen
    // and is read each time.
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > written.st_ctim.tv_sec ||
            (now.tv_sec == written.st_ctim.tv_sec && now.tv_nsec > written.st_ctim.tv_nsec))
            break;
        const timespec step{0, 1000000};
        nanosleep(&step, nullptr);
    }

    long long start = static_cast<long long>(qvxTest::readCalls());
    qvxOptions::closeOptions(qvxOptions::openOptions(false));
    const long long oneRead = static_cast<long long>(qvxTest::readCalls()) - start;
    start = static_cast<long long>(qvxTest::readCalls());
    {
        std::vector<typename Bench<typename TestFixture::T, TestFixture::Q>::Owned> rack;
        for (int k = 0; k < 128; ++k) {
            rack.push_back(this->bench.create("vsthost"));
            ASSERT_TRUE(rack.back());
        }
    }
    if (start >= 0) {
        EXPECT_LE(static_cast<long long>(qvxTest::readCalls()) - start, oneRead + 10) << "one read takes " << oneRead;
    }
    struct stat after;
    ASSERT_EQ(stat(options.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, written.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, written.st_mtim.tv_nsec);
    EXPECT_EQ(qvxTest::readFile(options), text);

    TogglingManager manager;
    qvxSetVSThostGuiMaker(&manager);
    {
        auto module = this->bench.create("vsthost");
        ASSERT_TRUE(module);
        dynamic_cast<typename TestFixture::Module&>(*module).host().managePlugins(nullptr, false);
    }
    qvxSetVSThostGuiMaker(nullptr);
    EXPECT_TRUE(qvxOptions::getOptionBool("Auto Scan VSTs", false));
    if (hadOptions)
        qvxTest::writeFile(options, previous);
    else
        std::remove(options.c_str());
}
