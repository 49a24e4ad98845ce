// The cabinet impulse module: its stored record, the impulse names (renames,
// folders, failures), the half-rate path, the corner checks, and its audio in
// both engines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/cabinets/convolver.h"
#include "engine/core/qvxEngineLock.h"
#include "base/core/qvxFile.h"
#include "dsp/soundfiles/qvxmmFileHandling.h"
#include "tests/CorvaneTrion/modules/cabinets/cabinetTestModule.h"

namespace {

using qvxModuleHarness::Bench;
using qvxModuleHarness::Image;
using qvxModuleHarness::Messages;
using cabinetTest::noise;
using namespace convolverIds;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

template <typename T, int Q>
struct Module : cabinetTest::KindModule<convolver, T, Q> {
    using Held = cabinetTest::KindModule<convolver, T, Q>;
    using Held::bench, Held::m;

    explicit Module(float hostRate = 44100) : Held("convolver", hostRate) {}
    std::string name()
    {
        std::string s;
        m->getParameterTextLocked(kImpulse, &s);
        return s;
    }
    int taps() { return m->m_pConvolver ? m->m_pConvolver->length() : -1; }
};

Image defaults()
{
    Image im(1132);
    qvxStringToFixedBuffer("Default 4x12.ewav", im.bytes.data(), 1024);
    im.putInt(1024, 2006).putFloat(1044, 1.2f).putFloat(1048, 2.4f);
    im.putFloat(1076, 80.0f).putFloat(1080, 4150.0f).putFloat(1084, 7000.0f).putFloat(1088, 80.0f);
    return im;
}

TEST(Convolver, RecordDefaultsResetAndRoundTrip)
{
    Module<float, 0> a;
    ASSERT_TRUE(a.m);
    EXPECT_EQ(a.m->getStateSize(), 1132);
    EXPECT_EQ(a.m->getDefaultProcessChannels(), 1);
    EXPECT_TRUE(a.m->acceptsDefaultCabinet());
    EXPECT_EQ(qvxModuleHarness::firstDifference(a.bench.record(*a.m), defaults().bytes), -1);

    // Any bytes come back as they went in.
    std::vector<uint8_t> any(1132);
    std::mt19937 g(5);
    for (uint8_t& b : any)
        b = uint8_t(g());
    ASSERT_EQ(a.bench.load(*a.m, any), 1);
    EXPECT_EQ(a.bench.record(*a.m), any);

    // A reset writes the table's fields and the words at 1068 and 1072; the
    // reserved spans at 1052 and 1092 keep what they held.
    a.m->resetPreset();
    Image want = defaults();
    std::memcpy(want.bytes.data() + 1052, any.data() + 1052, 16);
    std::memcpy(want.bytes.data() + 1092, any.data() + 1092, 40);
    EXPECT_EQ(qvxModuleHarness::firstDifference(a.bench.record(*a.m), want.bytes), -1);

    // The double instance stores the same bytes.
    Module<double, 1> b;
    EXPECT_EQ(b.bench.record(*b.m), defaults().bytes);
}

TEST(Convolver, ParametersAndDefaultImpulse)
{
    Module<float, 0> a;
    a.bench.prepare(*a.m);
    EXPECT_GT(a.taps(), 100);   // "Default 4x12.ewav" from the impulses folder
    EXPECT_FALSE(a.m->m_halfRate);
    bool answered = true;
    EXPECT_FALSE(a.bench.getBool(*a.m, kForceDownsampling));
    EXPECT_TRUE(a.bench.getBool(*a.m, kRelative));
    EXPECT_FALSE(a.bench.getBool(*a.m, kHiRes));
    EXPECT_EQ(a.bench.getFloat(*a.m, kStressTypeA), 1.2f);
    EXPECT_EQ(a.bench.getFloat(*a.m, kStressTypeB), 2.4f);
    a.bench.getFloat(*a.m, kImpulse, &answered);
    EXPECT_FALSE(answered);   // the name is text only
    a.bench.getFloat(*a.m, kBassAdjust + 1, &answered);
    EXPECT_FALSE(answered);

    // A stored NaN gain: the shelf gets 0.5 dB, the getter says 0.5, the record keeps NaN.
    EXPECT_TRUE(a.bench.setFloat(*a.m, kBassAdjust, kNaN));
    EXPECT_EQ(a.bench.getFloat(*a.m, kBassAdjust), 0.5f);
    EXPECT_EQ(double(a.m->m_bassFilter.m_bandGainDb), 0.5);
    EXPECT_TRUE(std::isnan(qvxGetLEFloat(a.bench.record(*a.m).data() + 1036)));

    // The trimming threshold and the half rate rebuild at once.
    const int full = a.taps();
    a.bench.setBool(*a.m, kHiRes, true);
    EXPECT_GE(a.taps(), full);
    a.bench.setBool(*a.m, kHiRes, false);
    a.bench.setBool(*a.m, kForceDownsampling, true);
    EXPECT_TRUE(a.bench.getBool(*a.m, kForceDownsampling));
    EXPECT_NEAR(a.taps(), full / 2, full / 20 + 2);
    // The relative switch alone reloads nothing.
    auto* before = a.m->m_pConvolver.get();
    a.bench.setBool(*a.m, kRelative, false);
    EXPECT_EQ(a.m->m_pConvolver.get(), before);
}

TEST(Convolver, CornerFrequenciesComeBackToTheirDefaults)
{
    struct Case {
        size_t at;
        float stored, after;
    };
    const Case cases[] = {{1076, 5, 80},        {1076, 0, 80},      {1076, kNaN, 80},   {1076, kInf, 80},
                          {1076, 1e-40f, 80},   {1080, 9.99f, 4150}, {1080, 10, 10},    {1084, -3, 7000},
                          {1088, 250, 250}};
    for (const Case& c : cases) {
        Module<float, 0> a;
        Image im = defaults();
        im.putFloat(c.at, c.stored);
        a.bench.load(*a.m, im.bytes);
        a.bench.prepare(*a.m);
        EXPECT_EQ(qvxGetLEFloat(a.bench.record(*a.m).data() + c.at), c.after) << c.at << " " << c.stored;
    }
}

// Names: renamed microphones are found and stored; only the name is renamed,
// never the folder the data lives in.
TEST(Convolver, RenamesFindTheCurrentFiles)
{
    struct Case {
        const char* stored;
        const char* found;   // null: no file
    };
    const std::string impulses = qvxCabinetData::folder() + "/impulses/";
    std::filesystem::create_directories(impulses + "two");
    std::filesystem::copy_file(impulses + "Default 4x12.ewav", impulses + "two/sx57 mdx421.ewav",
                               std::filesystem::copy_options::overwrite_existing);
    const Case cases[] = {
        {"Tolvik Collection/Hexan 4x12/md441 (a).ewav", "Tolvik Collection/Hexan 4x12/mdx441 (a).ewav"},
        {"Tolvik Collection/Hexan 4x12/sm7 (b).ewav", "Tolvik Collection/Hexan 4x12/sx7 (b).ewav"},
        {"Tolvik Collection/Fernhold 4x12/SM57 (b).ewav", "Tolvik Collection/Fernhold 4x12/sx57 (b).ewav"},
        {"Tolvik Collection/Rostan 2x12/md421.ewav", "Tolvik Collection/Rostan 2x12/mdx421.ewav"},
        {"Tolvik Collection/Jorx 4x12/bo bm3 (b).ewav", "Tolvik Collection/Jorx 4x12/bo bmx3 (b).ewav"},
        {"British Collection/Flex 4x12/sm57 (off axis).ewav", "British Collection/Flex 4x12/sx57 (off axis).ewav"},
        {"British Collection/1972/u87.ewav", "British Collection/1972/ux87.ewav"},
        {"two/sm57 md421.ewav", nullptr},   // needs two rows: not found
        {"Nowhere/u87.ewav", nullptr},
    };
    for (const Case& c : cases) {
        Module<float, 0> a;
        a.bench.prepare(*a.m);
        const size_t mark = qvxCabinetData::logSize();
        Messages::record();
        a.m->setParameterTextLocked(kImpulse, c.stored);
        const std::string log = qvxCabinetData::logSince(mark);
        if (c.found) {
            EXPECT_GT(a.taps(), 100) << c.stored;
            EXPECT_EQ(a.name(), c.found);
            EXPECT_TRUE(Messages::texts().empty());
            const bool renamed = std::strcmp(c.stored, c.found) != 0;
            EXPECT_EQ(log.find("Speaker IR file does not exist") != std::string::npos, renamed) << log;
            EXPECT_EQ(log.find("Found file: ") != std::string::npos, renamed) << log;
        } else {
            EXPECT_EQ(a.taps(), 0) << c.stored;
            EXPECT_EQ(a.name(), c.stored);
            EXPECT_EQ(Messages::texts().size(), 1u);
        }
    }
}

// A switch builds its convolver off the lock and only swaps it in under it;
// the record then holds the renamed name the search off the lock found, as
// a search in place would have left it.
TEST(Convolver, ASwitchBuiltOffTheLockStoresTheRenameItFound)
{
    const std::string impulses = qvxCabinetData::folder() + "/impulses/";
    const std::string folder = impulses + "renamed later/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Module<float, 0> a;
    Image im = defaults();
    qvxStringToFixedBuffer("renamed later/sm57.ewav", im.bytes.data(), 1024);
    Messages::record();
    a.bench.load(*a.m, im.bytes);
    a.bench.prepare(*a.m);
    EXPECT_LE(a.taps(), 0) << "no file under either name yet";
    EXPECT_EQ(a.name(), "renamed later/sm57.ewav");

    std::filesystem::copy_file(impulses + "Default 4x12.ewav", folder + "sx57.ewav",
                               std::filesystem::copy_options::overwrite_existing);
    const auto* before = a.m->m_pConvolver.get();
    a.bench.setBool(*a.m, kHiRes, true);
    EXPECT_FALSE(a.m->m_bStaged);
    EXPECT_EQ(a.m->m_pStaged.get(), before) << "not the convolver built off the lock";
    EXPECT_GT(a.taps(), 100);
    EXPECT_EQ(a.name(), "renamed later/sx57.ewav");
    std::filesystem::remove_all(folder);
}

// An encoded copy of a shipped impulse plays the same taps as the plain file.
TEST(Convolver, EncodedImpulseLoadsAsThePlainOne)
{
    const std::string impulses = qvxCabinetData::folder() + "/impulses/";
    int frames = 0;
    std::unique_ptr<float[]> samples;
    {
        qvxmmFileHandling plain(wxString::FromUTF8(impulses + "Default 4x12.ewav"), qvxmmFileHandling::MODE_RIFF, false);
        samples.reset(plain.readData(100000, &frames, qvxmmFileHandling::CHUNK_DATA));
        ASSERT_TRUE(samples);
    }
    {
        qvxmmFileHandling encoded(wxString::FromUTF8(impulses + "encoded.ewav"), qvxmmFileHandling::MODE_RIFF, true);
        ASSERT_TRUE(encoded.writeEncodingChunk(3));
        ASSERT_TRUE(encoded.writeWave(samples.get(), frames, 1, 44100));
    }
    Module<double, 1> a;
    a.bench.prepare(*a.m);
    const qvxcConvolver<double, 1>* plain = a.m->m_pConvolver.get();
    Module<double, 1> b;
    b.m->setParameterTextLocked(kImpulse, "encoded.ewav");
    b.bench.prepare(*b.m);
    ASSERT_EQ(b.taps(), a.taps());
    for (int i = 0; i < a.taps(); ++i)
        ASSERT_EQ(b.m->m_pConvolver->tap(0, i), plain->tap(0, i)) << i;
}

TEST(Convolver, DataFolderNamesNeverRedirectALoad)
{
    qvxTest::TempDir root;
    std::filesystem::create_directories(root.file("u87-rig/impulses"));
    std::filesystem::create_directories(root.file("ux87-rig/impulses"));
    const std::string shipped = qvxCabinetData::folder() + "/impulses/Default 4x12.ewav";
    std::filesystem::copy_file(shipped, root.file("ux87-rig/impulses/cab.ewav"));
    std::filesystem::copy_file(shipped, root.file("u87-rig/x sx57.ewav"));

    Module<float, 0> a;
    a.bench.prepare(*a.m);
    qvxTest::useRegistry(root, root.file("u87-rig"));
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
    Messages::record();
    a.m->setParameterTextLocked(kImpulse, "cab.ewav");
    EXPECT_EQ(a.taps(), 0);
    EXPECT_EQ(a.name(), "cab.ewav");

    // An absolute name is all name: its folder part is renamed with it.
    a.bench.setBool(*a.m, kRelative, false);
    a.m->setParameterTextLocked(kImpulse, root.file("u87-rig/x sm57.ewav"));
    EXPECT_GT(a.taps(), 100);
    EXPECT_EQ(a.name(), root.file("u87-rig/x sx57.ewav"));

    qvxTest::TempDir back;
    qvxTest::useRegistry(back, qvxCabinetData::folder());
    qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
    qvxGetDataPath("");
}

TEST(Convolver, EmptyNameAndDefaultCabinet)
{
    Module<float, 0> a;
    a.bench.prepare(*a.m);
    Messages::record();
    a.m->setParameterTextLocked(kImpulse, "");
    EXPECT_EQ(a.taps(), 0);
    EXPECT_EQ(Messages::texts().size(), 1u);
    // It plays on, unconvolved, through distortion and shelves.
    const std::vector<double> y = a.bench.render(*a.m, noise(4096, 1, 0.5), 256);
    double energy = 0;
    for (double v : y) {
        ASSERT_TRUE(std::isfinite(v));
        energy += v * v;
    }
    EXPECT_GT(energy, 1.0);

    a.bench.setBool(*a.m, kRelative, false);
    a.m->loadDefaultCabinet("Tolvik Collection/Rostan 2x12/md421.ewav");
    EXPECT_TRUE(a.bench.getBool(*a.m, kRelative));
    EXPECT_EQ(a.name(), "Tolvik Collection/Rostan 2x12/mdx421.ewav");
    EXPECT_GT(a.taps(), 100);
}

// Half rate: 64 in, 32 convolved, 64 out; odd blocks swap the carries; the
// samples never depend on the block length, in either mode.
TEST(Convolver, BlocksOfAnyLengthGiveTheSameSamples)
{
    // The same sound, within the float engine's rounding, whatever the
    // block: a partitioned sum takes whole periods in transforms and the
    // rest sample by sample.
    const std::vector<double> x = noise(8192, 9, 0.3);
    for (bool half : {false, true}) {
        std::vector<double> first;
        for (int block : {1, 63, 64, 65, 4096}) {
            Module<float, 0> a;
            a.bench.setBool(*a.m, kForceDownsampling, half);
            a.bench.prepare(*a.m);
            ASSERT_GT(a.taps(), 50);
            std::vector<double> y = a.bench.render(*a.m, x, block);
            if (first.empty()) {
                first = y;
                continue;
            }
            double peak = 0, err = 0;
            for (size_t i = 0; i < y.size(); ++i) {
                peak = std::max(peak, std::fabs(first[i]));
                err = std::max(err, std::fabs(y[i] - first[i]));
            }
            EXPECT_LE(err, 1e-5 * peak) << "half " << half << ", block " << block;
        }
    }
    Module<double, 1> d;
    d.bench.setBool(*d.m, kForceDownsampling, true);
    d.bench.prepare(*d.m);
    std::vector<double> buf(65, 0.25);
    EXPECT_EQ(d.m->halfBandFilter(buf.data(), 64, 0), 32);   // carry set: (c, x0), (x1, x2) ...
    EXPECT_EQ(d.m->halfBandFilter(buf.data(), 63, 0), 32);   // odd: the carry is used up
    EXPECT_FALSE(d.m->m_downCarry[0]);
    EXPECT_EQ(d.m->halfBandFilter(buf.data(), 65, 0), 32);   // and taken again
    EXPECT_TRUE(d.m->m_downCarry[0]);
    EXPECT_EQ(d.m->halfBandFilter(buf.data(), 0, 0), 0);
}

// The impulse is partitioned for the count the module is called with: a
// guess of 128 host samples before the first block (in the 64-bit engine's
// samples, four to one), then the last block's, halved at half the rate.
TEST(Convolver, PartitionsFollowTheBlockLength)
{
    Module<float, 0> f;
    Module<double, 1> d;
    f.bench.prepare(*f.m);
    d.bench.prepare(*d.m);
    ASSERT_TRUE(f.m->m_pConvolver && f.m->m_pConvolver->isSplit());
    EXPECT_EQ(f.m->m_pConvolver->block(), 128);
    EXPECT_EQ(d.m->m_pConvolver->block(), 512);
    const std::vector<double> x = noise(2048, 3, 0.3);
    for (int block : {256, 1000}) {
        f.bench.render(*f.m, x, block);
        f.bench.prepare(*f.m);
        EXPECT_EQ(f.m->m_pConvolver->block(), block);
    }
    f.bench.setBool(*f.m, kForceDownsampling, true);
    f.bench.prepare(*f.m);
    EXPECT_EQ(f.m->m_pConvolver->block(), 500);
}

TEST(Convolver, EnginesAgreeAndBadAudioPasses)
{
    // Both at 48 kHz inside: the 64-bit engine runs at four times its host rate.
    Module<float, 0> f(48000);
    Module<double, 1> d(12000);
    f.bench.prepare(*f.m);
    d.bench.prepare(*d.m);
    ASSERT_EQ(f.taps(), d.taps());
    const std::vector<double> x = noise(6000, 4, 0.5);
    const std::vector<double> yf = f.bench.render(*f.m, x, 128), yd = d.bench.render(*d.m, x, 128);
    double peak = 0, err = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        peak = std::max(peak, std::fabs(yd[i]));
        err = std::max(err, std::fabs(yf[i] - yd[i]));
    }
    EXPECT_LT(err, 1e-3 * peak);

    // NaN, infinities and denormals, loud input, then silence: finite, and
    // the tail decays to zero without denormal values.
    std::vector<double> bad = noise(20000, 8, 4.0);
    bad[100] = kNaN;
    bad[200] = kInf;
    bad[300] = -kInf;
    for (int i = 400; i < 500; ++i)
        bad[size_t(i)] = 1e-310;
    bad.resize(200000, 0.0);
    for (bool half : {false, true}) {
        d.bench.setBool(*d.m, kForceDownsampling, half);
        const std::vector<double> y = d.bench.render(*d.m, bad, 512);
        for (size_t i = 0; i < y.size(); ++i) {
            ASSERT_TRUE(std::isfinite(y[i])) << i;
            ASSERT_TRUE(y[i] == 0 || std::fabs(y[i]) >= 2.2250738585072014e-308) << i;
        }
        EXPECT_LT(std::fabs(y.back()), 1e-12);
    }
}

// The two stress amounts fill their curve's table off the engine lock and
// trade it in under it: the table the module played before waits in the
// stage afterwards (nothing filled, allocated or freed under the lock), the
// table taken is the one a set-up in place fills, and settings through the
// typed setters play sample for sample what the same settings made under
// the lock play, with a half-rate switch (the other staged setter) between
// them. How long the setters hold the lock: setter_hold_bench.
template <typename T, int Q>
void stressAmountsTakeTablesFilledOffTheLock()
{
    using Table = typename speaker_dist<T, Q>::Table;
    Module<T, Q> a(48000);
    a.bench.prepare(*a.m);
    convolver<T, Q>& m = *a.m;
    const T rate = T(m.getSampleRate());
    const struct {
        int id;
        float amount;
    } steps[] = {{kStressTypeA, 3.3f}, {kStressTypeB, 7.5f}, {kStressTypeA, 0.5f}, {kStressTypeB, 0.01f}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.id);
        Table& live = step.id == kStressTypeA ? m.m_speakerDist.m_logTable : m.m_speakerDist.m_atanTable;
        const T* before = live.tables[0];
        EXPECT_TRUE(a.bench.setFloat(m, step.id, step.amount));
        EXPECT_EQ(a.bench.getFloat(m, step.id), step.amount);
        EXPECT_FALSE(m.m_stressStaging.waiting) << "the staged table was not taken";
        const Table& traded =
            step.id == kStressTypeA ? m.m_stressStaging.stage.m_logTable : m.m_stressStaging.stage.m_atanTable;
        EXPECT_EQ(traded.tables[0], before) << "the table it replaced waits in the stage";
        speaker_dist<T, Q> inPlace;
        const speaker_distParams amounts = m.state().distortion;
        if (step.id == kStressTypeA)
            inPlace.setLogStage(rate, &amounts);
        else
            inPlace.setAtanStage(rate, &amounts);
        const Table& expected = step.id == kStressTypeA ? inPlace.m_logTable : inPlace.m_atanTable;
        EXPECT_EQ(std::memcmp(live.tables[0], expected.tables[0], sizeof(T) * speaker_dist<T, Q>::kTableSize), 0);
        EXPECT_EQ(live.slopeHigh, expected.slopeHigh);
        EXPECT_EQ(live.scale, expected.scale);
        EXPECT_EQ(m.m_speakerDist.m_bypass, inPlace.m_bypass);
        EXPECT_EQ(m.m_speakerDist.m_curveScale, inPlace.m_curveScale);
    }

    // A sequence of settings, one module through the typed setters, the
    // other through setParameter under the lock.
    Module<T, Q> viaSetters(48000), underLock(48000);
    viaSetters.bench.prepare(*viaSetters.m);
    underLock.bench.prepare(*underLock.m);
    ASSERT_GT(viaSetters.taps(), 100);
    const struct {
        int id;
        float amount;
    } sequence[] = {{kStressTypeA, 6.5f},  {kStressTypeB, 0.0f}, {kForceDownsampling, 1.0f},
                    {kStressTypeB, 9.9f},  {kStressTypeA, 0.02f}, {kStressTypeA, kNaN},
                    {kForceDownsampling, 0.0f}, {kStressTypeB, 2.4f}};
    unsigned seed = 20;
    for (const auto& step : sequence) {
        SCOPED_TRACE(step.id);
        const std::vector<double> x = noise(3000, seed++, 0.6);
        EXPECT_EQ(viaSetters.bench.render(*viaSetters.m, x, 64), underLock.bench.render(*underLock.m, x, 64));
        if (step.id == kForceDownsampling)
            viaSetters.bench.setBool(*viaSetters.m, kForceDownsampling, step.amount > 0.5f);
        else
            viaSetters.bench.setFloat(*viaSetters.m, step.id, step.amount);
        qvxEngineLock lock(&underLock.bench.engine());
        underLock.m->setParameter(step.id, step.amount, 0, step.amount > 0.5f);
    }
    const std::vector<double> x = noise(3000, seed, 0.6);
    const std::vector<double> y = viaSetters.bench.render(*viaSetters.m, x, 64);
    EXPECT_EQ(y, underLock.bench.render(*underLock.m, x, 64));
    EXPECT_GT(*std::max_element(y.begin(), y.end()), 0.01);
}

TEST(Convolver, StressAmountsTakeTablesFilledOffTheLock)
{
    {
        SCOPED_TRACE("32-bit");
        stressAmountsTakeTablesFilledOffTheLock<float, 0>();
    }
    {
        SCOPED_TRACE("64-bit");
        stressAmountsTakeTablesFilledOffTheLock<double, 1>();
    }
}

}  // namespace
