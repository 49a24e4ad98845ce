// The program chunk at the engine, in both engines: golden bytes of an empty
// rack and of a rack of test modules, round trips within and across the
// engines, the readable variants (KZ3a, blob type 11, unknown kinds, older
// and newer module states, odd levels), every damaged chunk refused without
// a change, the preset timer and the parameter-map queries.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <thread>

#include "platform/qvxThread.h"
#include "storage/programs/qvxProgramChunk.h"
#include "tests/engine/core/programTestSupport.h"

using namespace qvxProgramTest;
using namespace qvxTestModules;
using qvxEngineTest::MessageLog;
using qvxEngineTest::RecordingSink;

namespace {

// Builds racks in an engine, writes them as chunks and compares the bytes with chunks composed by
// hand, then loads good, odd and damaged chunks and looks at the rack that results. The typed
// tests run on both engines through a fixture that gives each a fresh engine and data folder; the
// plain tests at the end call the reader and the map filter without an engine. The layout they
// rely on is a 76-byte header with the map's count at offset 72, 16 bytes for each map entry, then
// for each module a 40-byte entry header followed by its blob.
template <typename P>
class ChunkTest : public ::testing::Test {
protected:
    using T = typename P::Sample;
    static constexpr int Q = P::Quality;
    using Engine = typename P::Engine;

    void SetUp() override
    {
        MessageLog::record();
        engine = std::make_unique<Engine>();
    }
    void TearDown() override
    {
        engine.reset();
        qvxEngineTest::installSink(nullptr);
    }

    // A rack of four test modules with settings off their defaults, mono on,
    // levels set and one MIDI assignment.
    void buildRack(Engine& e)
    {
        e.add("test_stereo")->setParameterFloat(PARAM_GAIN, 0.25f);
        e.add("test_mono")->setParameterInt(PARAM_FACTOR, 3);
        auto* all = e.add("test_all");
        all->setParameterFloat(PARAM_BASS, 7.5f);
        all->setParameterBool(PARAM_INVERT, true);
        e.add("test_switch")->setEnabled(false);
        e.setParameterFloat(QVX_PARAM_INPUT_LEVEL, -6.5f);
        e.setParameterFloat(QVX_PARAM_OUTPUT_LEVEL, 3.25f);
        // The first argument is the module's position in the rack: 2 is test_all, the third one
        // added, and -1 is the engine itself. The modules must therefore be added in this order
        // for the assignment to land on a module that has a bass.
        e.addMidiMapEntry(2, PARAM_BASS, 0xB0, 74);
        e.addMidiMapEntry(-1, QVX_PARAM_OUTPUT_LEVEL, 0xB0, 7);
        e.setMono(true);
    }

    qvxBankTest::DataFolder folder;   // before the engine, whose options and banks live there
    std::unique_ptr<Engine> engine;
};
TYPED_TEST_SUITE(ChunkTest, ProgramEngineTypes);

}  // namespace

// ---------------------------------------------------------------- golden bytes

TYPED_TEST(ChunkTest, EmptyRackIsA76ByteChunk)
{
    const Bytes chunk = this->engine->chunk();
    EXPECT_EQ(chunk, chunkBytes("KZ2a", 10, 0.0f, 0.0f, 0, {}, {}));
    ASSERT_EQ(chunk.size(), 76u);

    this->engine->setMono(true);
    this->engine->setParameterFloat(QVX_PARAM_INPUT_LEVEL, -12.0f);
    // Mono on is stored as 2006, not as 1; the other bytes differ from the first chunk just in the
    // input level.
    EXPECT_EQ(this->engine->chunk(), chunkBytes("KZ2a", 10, -12.0f, 0.0f, 2006, {}, {}));

    // Read back: an empty rack, levels as stored, mono off.
    this->engine->add("test_stereo");
    EXPECT_TRUE(this->engine->load(chunk));
    EXPECT_EQ(this->engine->getModuleCount(), 0);
    EXPECT_FALSE(this->engine->getMono());
    EXPECT_EQ(this->engine->inputLevel(), 0);
}

TYPED_TEST(ChunkTest, RackOfTestModulesIsWrittenAsTheLayoutSays)
{
    this->buildRack(*this->engine);
    const Bytes chunk = this->engine->chunk();

    // The expected map is copied from the engine, because it also holds entries nobody assigned.
    // The byte comparison thus proves how the map is laid out, not what is in it; the two
    // assignments made by hand are looked up separately at the end.
    std::vector<MapEntry> map;
    for (const qvxMidiMapEntry& e : this->engine->getParamMap())
        map.push_back({e.module, e.parameter, e.kind, e.data1});
    ASSERT_FALSE(map.empty());
    // Arguments left out stand for the defaults: gain 1, bass 5, factor 1, not inverted, enabled.
    // The last one is processing on one channel, which is true for test_mono and has to be written
    // with its state.
    const Bytes expected =
        chunkBytes("KZ2a", 10, -6.5f, 3.25f, 2006, map,
                   {entry("test_stereo", testBlob(10, 0.25f)),
                    entry("test_mono", testBlob(10, 1.0f, 5.0f, 3, false, true, true)),
                    entry("test_all", testBlob(10, 1.0f, 7.5f, 1, true)),
                    entry("test_switch", testBlob(10, 1.0f, 5.0f, 1, false, false))});
    EXPECT_EQ(chunk, expected);
    // Each of the four modules takes 40 bytes of entry header and 32 of blob, 288 together, so a
    // map of n entries gives 76 + 16n + 288 bytes.
    EXPECT_EQ(chunk.size(), 76 + 16 * map.size() + 4 * (40 + 32));
    // The assignments made are in the map as made.
    bool bass = false, output = false;
    for (const MapEntry& e : map) {
        bass |= e.module == 2 && e.parameter == PARAM_BASS && e.kind == 0xB0 && e.data1 == 74;
        output |= e.module == -1 && e.parameter == QVX_PARAM_OUTPUT_LEVEL && e.kind == 0xB0 && e.data1 == 7;
    }
    EXPECT_TRUE(bass);
    EXPECT_TRUE(output);
}

// The same bytes go through a float and a double engine, and then from the double one back into
// the float one. A value that lost precision or was reordered on either side would show as a
// difference from the first chunk.
TYPED_TEST(ChunkTest, RackRoundTripsByteForByteWithinAndAcrossTheEngines)
{
    this->buildRack(*this->engine);
    this->engine->setMono(false);   // mono is written, never read back
    const Bytes chunk = this->engine->chunk();

    ProgramEngine<float, 0> f;
    ProgramEngine<double, 1> d;
    ASSERT_TRUE(f.load(chunk));
    ASSERT_TRUE(d.load(chunk));
    EXPECT_EQ(f.chunk(), chunk);
    EXPECT_EQ(d.chunk(), chunk);
    ASSERT_TRUE(f.load(d.chunk()));
    EXPECT_EQ(f.chunk(), chunk);

    // The rack is the one built: kinds, settings, prepared, enabled, channels.
    EXPECT_EQ(d.kinds(), (std::vector<std::string>{"test_stereo", "test_mono", "test_all", "test_switch"}));
    EXPECT_EQ(d.module(0)->state.gain, 0.25f);
    EXPECT_EQ(d.module(1)->state.factor, 3);
    EXPECT_EQ(d.module(1)->getProcessChannels(), 1);
    EXPECT_EQ(d.module(2)->state.invert, 2006);
    EXPECT_FALSE(d.module(3)->isActive());
    EXPECT_TRUE(d.module(3)->isPrepared());
    EXPECT_TRUE(d.module(0)->isActive());
    float level = 0;
    d.getParameterFloat(QVX_PARAM_INPUT_LEVEL, &level);
    EXPECT_EQ(level, -6.5f);
    // A level in decibels becomes a gain by exp(dB / 8.656), so -6.5 gives about 0.472.
    EXPECT_DOUBLE_EQ(double(d.inputGain()), std::exp(-6.5 / 8.656));
}

// ---------------------------------------------------------------- readable variants

TYPED_TEST(ChunkTest, KZ3aIsReadExactlyLikeKZ2a)
{
    this->buildRack(*this->engine);
    this->engine->setMono(false);
    const Bytes chunk = this->engine->chunk();
    Bytes kz3a = chunk;
    // The first four bytes are all that differs. The chunk written back equals the original, so a
    // rack read from KZ3a is saved as KZ2a.
    kz3a.replace(0, 4, "KZ3a");
    typename TestFixture::Engine other;
    ASSERT_TRUE(other.load(kz3a));
    EXPECT_EQ(other.chunk(), chunk);
}

TYPED_TEST(ChunkTest, BlobType11IsReadWithItsLongerHeader)
{
    const Bytes chunk = chunkBytes("KZ2a", 11, 0.0f, 0.0f, 0, {},
                                   {entry("test_stereo", testBlob(11, 0.5f)),
                                    entry("test_mono", testBlob(11, 1.0f, 2.0f, 4, false, false, false))});
    ASSERT_TRUE(this->engine->load(chunk));
    ASSERT_EQ(this->engine->getModuleCount(), 2);
    EXPECT_EQ(this->engine->module(0)->state.gain, 0.5f);
    EXPECT_EQ(this->engine->module(1)->state.factor, 4);
    EXPECT_EQ(this->engine->module(1)->state.bass, 2.0f);
    EXPECT_EQ(this->engine->module(1)->getProcessChannels(), 2);
    EXPECT_FALSE(this->engine->module(1)->isActive());
    // Written back as type 10.
    EXPECT_EQ(getLE32(this->engine->chunk(), 4), 10);
}

// The map's positions count the entries of the chunk, the unknown kind included: test_amp is 2
// there but 1 in the rack once no_such_kind is skipped. Kept assignments could then point at the
// wrong module, so the whole map is made anew with kind and data1 at -1, even for the engine's own
// entry and for test_stereo, whose position did not change.
TYPED_TEST(ChunkTest, AnUnknownKindIsSkippedAndTheMapRebuiltUnassigned)
{
    const Bytes chunk =
        chunkBytes("KZ2a", 10, 0.0f, 0.0f, 0, {{0, PARAM_GAIN, 0xB0, 1}, {2, PARAM_GAIN, 0xB0, 2}, {-1, 28, 0xB0, 7}},
                   {entry("test_stereo", testBlob(10, 0.5f)), entry("no_such_kind", testBlob(10, 9.0f)),
                    entry("test_amp", testBlob(10, 0.75f))});
    ASSERT_TRUE(this->engine->load(chunk));
    EXPECT_EQ(this->engine->kinds(), (std::vector<std::string>{"test_stereo", "test_amp"}));
    EXPECT_EQ(this->engine->module(1)->state.gain, 0.75f);
    // test_amp asks for its cabinet when made by hand, never from a program.
    RecordingSink sink;
    EXPECT_TRUE(sink.cabinetRequests.empty());
    const qvxParamMap& map = this->engine->getParamMap();
    ASSERT_FALSE(map.empty());
    bool gainOfSecond = false;
    for (const qvxMidiMapEntry& e : map) {
        EXPECT_EQ(e.kind, -1);
        EXPECT_EQ(e.data1, -1);
        EXPECT_TRUE(e.module == 0 || e.module == 1) << e.module;
        // An unassigned map must still list the parameters of the modules that were loaded, under
        // their new positions; this looks for test_amp's gain at 1.
        gainOfSecond |= e.module == 1 && e.parameter == PARAM_GAIN;
    }
    EXPECT_TRUE(gainOfSecond);
}

TYPED_TEST(ChunkTest, AMapsStaleAndRepeatedEntriesGoAtLoadAndItsSaveRoundTrips)
{
    // What the rack can use, each module and parameter once, assigned.
    const std::vector<MapEntry> usable{{-1, QVX_PARAM_OUTPUT_LEVEL, 0xB0, 7},
                                       {1, PARAM_BASS, 0xB0, 74},
                                       {0, PARAM_GAIN, 0x90, -1},
                                       {1, 5, 0xB0, 3}};
    // The same among thousands it cannot: modules past the rack's last,
    // ids outside the stock table, and later entries for a module and id
    // already named (with other assignments), the engine's under any
    // negative position.
    std::vector<MapEntry> swollen;
    // The four usable entries go in at i = 0, 750, 1500 and 2250, each ahead of the filler of its
    // round. The filler names modules 2 to 41, all past a rack of two, so none of it can be kept
    // whatever its parameter.
    for (int32_t i = 0; i < 3000; ++i) {
        if (i % 750 == 0)
            swollen.push_back(usable[size_t(i / 750)]);
        swollen.push_back(MapEntry{2 + i % 40, i % 300, 0xB0, i % 128});
    }
    // These come after the usable entries on purpose: where two name the same module and id, the
    // first one wins. The bass entry with data1 99 must therefore lose to the earlier one with 74,
    // and the entry at -2 to the engine's output level at -1.
    for (const MapEntry& e : std::vector<MapEntry>{{0, -3, 0xB0, 1},
                                                   {0, QVX_STOCK_PARAMETERS, 0xB0, 1},
                                                   {1, 9000, 0xB0, 1},
                                                   {1000000, PARAM_GAIN, 0xB0, 1},
                                                   {1, PARAM_BASS, 0xB0, 99},
                                                   {-1, QVX_PARAM_OUTPUT_LEVEL, 0xB0, 1},
                                                   {-2, QVX_PARAM_OUTPUT_LEVEL, 0xB0, 2},
                                                   {0, PARAM_GAIN, 0xB0, 5}})
        swollen.push_back(e);
    const std::vector<ModuleEntry> modules{entry("test_stereo", testBlob(10, 0.5f)),
                                           entry("test_all", testBlob(10, 1.0f, 7.5f))};
    // The lean engine is the yardstick: it loads the same two modules with the usable entries
    // alone, so whatever a load adds to a map by itself is in both maps and cancels out.
    typename TestFixture::Engine lean;
    ASSERT_TRUE(lean.load(chunkBytes("KZ2a", 10, 0.0f, 0.0f, 0, usable, modules)));
    auto& e = *this->engine;
    ASSERT_TRUE(e.load(chunkBytes("KZ2a", 10, 0.0f, 0.0f, 0, swollen, modules)));

    // The map is the one the usable entries alone give, entry for entry.
    const auto entries = [](const qvxParamMap& map) {
        std::vector<std::array<int32_t, 4>> v;
        for (const qvxMidiMapEntry& m : map)
            v.push_back({m.module, m.parameter, m.kind, m.data1});
        return v;
    };
    EXPECT_EQ(entries(e.getParamMap()), entries(lean.getParamMap()));
    // Negative positions are folded to -1 before the pair is inserted, since they all mean the
    // engine; otherwise -1 and -2 with the same id would pass as two different entries.
    std::set<std::pair<int32_t, int32_t>> named;
    for (const qvxMidiMapEntry& m : e.getParamMap()) {
        EXPECT_LT(m.module, 2);
        EXPECT_TRUE(m.parameter >= 0 && m.parameter < QVX_STOCK_PARAMETERS) << m.parameter;
        EXPECT_TRUE(named.insert({m.module < 0 ? -1 : m.module, m.parameter}).second)
            << m.module << " " << m.parameter;
    }
    // A module answers more ids than the program assigned: the map holds one
    // entry for each, besides the engine's and the unanswered id 5.
    EXPECT_GT(e.getParamMap().size(), usable.size());

    // Saved, it is the lean program's chunk, and it loads back to itself.
    const Bytes saved = e.chunk();
    EXPECT_EQ(saved, lean.chunk());
    // The word at offset 72 has to be the count after the drop. With the swollen count there, a
    // reader would take module bytes for map entries.
    EXPECT_EQ(getLE32(saved, 72), int32_t(e.getParamMap().size()));
    typename TestFixture::Engine again;
    ASSERT_TRUE(again.load(saved));
    EXPECT_EQ(again.chunk(), saved);
}

TYPED_TEST(ChunkTest, OlderStatesGoToTheModuleNewerOnesResetItWithAMessage)
{
    // The older state is cut after 8 bytes of settings, so it has a gain but no bass, and the
    // newer one is 4 bytes longer than the module knows. The third module carries a regular state,
    // to show that the reset of its neighbour does not spill over.
    Bytes older = testBlob(10, 0.5f).substr(0, QVX_BLOB_SHORT_HEADER_SIZE + 8);   // guard and gain only
    Bytes newer = testBlob(10, 0.5f) + Bytes(4, '\0');
    const Bytes chunk =
        chunkBytes("KZ2a", 10, 0.0f, 0.0f, 0, {},
                   {entry("test_all", older), entry("test_stereo", newer), entry("test_stereo", testBlob(10, 2.0f))});
    ASSERT_TRUE(this->engine->load(chunk));
    ASSERT_EQ(this->engine->getModuleCount(), 3);
    EXPECT_EQ(this->engine->module(0)->state.gain, 0.5f);   // test_all takes older states over its defaults
    EXPECT_EQ(this->engine->module(0)->state.bass, 5.0f);
    // The stored gain was 0.5; 1.0 is the default, so nothing of a state that is too long is used,
    // not even the part whose layout is known. The message counts modules from 1, which makes
    // position 1 number 2.
    EXPECT_EQ(this->engine->module(1)->state.gain, 1.0f);   // reset
    EXPECT_EQ(this->engine->module(2)->state.gain, 2.0f);
    EXPECT_EQ(MessageLog::texts(),
              std::vector<std::string>{"Preset information may belong to a newer version of this program.\n"
                                       "The settings for module number 2 have been reset to default values."});
}

// The lowest finite float stands for silence and gives gain 0, while -80 dB is an ordinary level
// with a gain of about 0.0001, well outside the tolerance of 1e-6. NaN and infinity are replaced
// by 0.5 dB, a gain of about 1.06, and a denormal becomes 0 dB, gain 1.
TYPED_TEST(ChunkTest, LevelsAreSanitisedAndSilenceIsGainZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float denormal = std::numeric_limits<float>::denorm_min();
    struct Case {
        float stored, level;
        double gain;
    } cases[] = {
        {-3.4028235e38f, -3.4028235e38f, 0.0},
        {nan, 0.5f, std::exp(0.5 / 8.656)},
        {inf, 0.5f, std::exp(0.5 / 8.656)},
        {denormal, 0.0f, 1.0},
        {-80.0f, -80.0f, std::exp(-80.0 / 8.656)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(this->engine->load(chunkBytes("KZ2a", 10, c.stored, c.stored, 0, {}, {})));
        EXPECT_EQ(float(this->engine->inputLevel()), c.level) << c.stored;
        EXPECT_EQ(float(this->engine->outputLevel()), c.level) << c.stored;
        EXPECT_NEAR(double(this->engine->inputGain()), c.gain, 1e-6) << c.stored;
        EXPECT_NEAR(double(this->engine->outputGain()), c.gain, 1e-6) << c.stored;
    }
    // Huge finite levels are kept as stored, but their gains stay finite
    // (and louder than any knob reaches).
    for (float stored : {1e30f, 3.4028235e38f}) {
        ASSERT_TRUE(this->engine->load(chunkBytes("KZ2a", 10, stored, stored, 0, {}, {})));
        EXPECT_EQ(float(this->engine->inputLevel()), stored);
        EXPECT_EQ(float(this->engine->outputLevel()), stored);
        // At 32 dB the formula gives about 40, and these levels must stay above that. The product
        // is tested as a float because a signal passes both gains: each has to stay below about
        // 1.8e19, or their product would exceed the largest float.
        for (double gain : {double(this->engine->inputGain()), double(this->engine->outputGain())}) {
            EXPECT_TRUE(std::isfinite(gain)) << stored;
            EXPECT_GT(gain, std::exp(32.0 / 8.656)) << stored;
            EXPECT_TRUE(std::isfinite(float(gain * gain))) << stored;
        }
    }
}

// Mono goes off with any chunk that can be read, even one that stores mono on as the last one here
// does. A refused chunk leaves it as it was, and so does a preset without data, although that call
// succeeds.
TYPED_TEST(ChunkTest, MonoIsSwitchedOffByEveryReadableChunkOnly)
{
    this->engine->setMono(true);
    EXPECT_FALSE(this->engine->load("not a chunk at all, far too short to be one"));
    EXPECT_TRUE(this->engine->getMono());
    EXPECT_TRUE(this->engine->setPreset(nullptr, 0, true));
    EXPECT_TRUE(this->engine->getMono());
    EXPECT_TRUE(this->engine->load(chunkBytes("KZ2a", 10, 0.0f, 0.0f, 2006, {}, {})));
    EXPECT_FALSE(this->engine->getMono());
}

// The rack is built first so that there is something to clear: modules, map entries, and levels of
// -6.5 and 3.25 dB that must come back to a gain of exactly 1. The skip counter at 0 shows that
// every request to skip blocks was taken back.
TYPED_TEST(ChunkTest, NoDataEmptiesTheRackAtZeroDecibels)
{
    this->buildRack(*this->engine);
    this->engine->setPreset(nullptr, 0, true);
    EXPECT_EQ(this->engine->getModuleCount(), 0);
    EXPECT_TRUE(this->engine->getParamMap().empty());
    EXPECT_EQ(this->engine->inputGain(), 1);
    EXPECT_EQ(this->engine->outputGain(), 1);
    EXPECT_EQ(this->engine->getSkipCounter(), 0);
}

TYPED_TEST(ChunkTest, TheRackGUIIsFrozenRebuiltAndShownTheLevels)
{
    struct FreezingSink : RecordingSink {
        void freezeOnce() override { ++freezes; }
        int freezes = 0;
    } sink;
    qvxEngineTest::installSink(&sink);
    this->engine->createGUI(nullptr);
    this->buildRack(*this->engine);
    const Bytes chunk = this->engine->chunk();
    // Adding the modules by hand was recorded as well, so the list is emptied to leave the load's
    // single rebuild. The chain header's list is not emptied here; its two records are counted
    // from createGUI on.
    sink.rebuilds.clear();
    ASSERT_TRUE(this->engine->load(chunk));
    EXPECT_EQ(sink.freezes, 1);
    EXPECT_EQ(sink.rebuilds, std::vector<bool>{false});
    EXPECT_EQ(sink.chainHeaderReflects, (std::vector<bool>{false, false}));
    EXPECT_TRUE(sink.cabinetRequests.empty());
    // A refused chunk touches nothing of the GUI.
    sink.rebuilds.clear();
    // One byte less cuts into the last module's blob, so the fault lies at the very end of the
    // chunk. The refusal must still come before the rack or its GUI has been touched.
    EXPECT_FALSE(this->engine->load(chunk.substr(0, chunk.size() - 1)));
    EXPECT_TRUE(sink.rebuilds.empty());
    EXPECT_EQ(sink.freezes, 1);
    // No data empties the rack at 0 dB, and the chain header is told so.
    this->engine->setParameterFloat(QVX_PARAM_INPUT_LEVEL, -12.0f);
    sink.chainHeaderReflects.clear();
    ASSERT_TRUE(this->engine->setPreset(nullptr, 0, true));
    EXPECT_EQ(sink.freezes, 2);
    EXPECT_EQ(sink.rebuilds, std::vector<bool>{false});
    EXPECT_EQ(sink.chainHeaderReflects, (std::vector<bool>{false, false}));
}

// ---------------------------------------------------------------- damaged chunks

TYPED_TEST(ChunkTest, EveryDamagedChunkIsRefusedAndTheRackIsKept)
{
    this->buildRack(*this->engine);
    // The good chunk comes from another engine and has a fifth module, so it differs from the rack
    // under test. If a damaged copy were loaded even in part, the chunk written afterwards would
    // no longer equal the one taken before.
    const Bytes good = [this] {
        typename TestFixture::Engine source;
        this->buildRack(source);
        source.add("test_cabinet");
        return source.chunk();
    }();
    // A bank and program are named so that a refusal which forgets the current program would show.
    this->engine->setCurrent(3, 7);
    const Bytes before = this->engine->chunk();

    const size_t entries = size_t(getLE32(good, 72));
    const size_t firstModule = 76 + 16 * entries;
    std::vector<std::pair<std::string, Bytes>> damaged;
    // Every cut but those between two module entries (a shorter rack, whole).
    for (size_t n = 0; n < good.size(); ++n)
        if (n < firstModule || (n - firstModule) % (40 + 32) != 0)
            damaged.push_back({"cut to " + std::to_string(n), good.substr(0, n)});
    // Overwrites one little-endian 32-bit word in a copy and leaves the length alone, so each case
    // has a single wrong field.
    auto patched = [&good](size_t at, int32_t value) {
        Bytes b = good;
        Bytes w;
        putLE32(w, value);
        b.replace(at, 4, w);
        return b;
    };
    // One entry too many makes the map swallow 16 bytes of the first module's name and shifts all
    // that follows. The two extreme values are for size arithmetic: times 16 in 32 bits they wrap
    // to -16 and 0, which would pass a plain comparison with the bytes left.
    for (int32_t n : {-1, int32_t(entries) + 1, 0x7fffffff, int32_t(0x80000000)})
        damaged.push_back({"map of " + std::to_string(n), patched(72, n)});
    // The stored size sits behind the 32-byte name and the plain size. A value of -40 cancels the
    // entry header, so a reader that steps by 40 plus the size would stay on the same entry for
    // good; 33 is one more than the blob holds and puts the next entry off by a byte.
    for (int32_t n : {-1, -40, 33, 0x7fffffff, int32_t(0x80000000)})
        damaged.push_back({"stored size " + std::to_string(n), patched(firstModule + 36, n)});
    damaged.push_back({"negative plain size", patched(firstModule + 32, -8)});
    Bytes noEnd = good;
    // The name field is filled to its last byte without a terminating zero, so a reader that
    // treats it as a C string would run on into the sizes and the blob.
    noEnd.replace(firstModule, 32, Bytes(32, 'x'));
    damaged.push_back({"name without end", noEnd});
    // 39 bytes are one short of an entry header, the longest remainder that cannot be an entry.
    damaged.push_back({"fragment after the last entry", good + Bytes(39, '\0')});
    // The constant is KZ2a read as a little-endian word; adding 1 turns its first letter into an
    // L.
    damaged.push_back({"unknown magic", patched(0, 0x61325a4b + 1)});
    damaged.push_back({"blob type 12", patched(4, 12)});
    // The good chunk is inside this one, but a bank is not a program and must not be searched for
    // one.
    damaged.push_back({"a bank", qvxBankTest::bankBytes(0, "b", {{0, "p", good}})});

    for (const auto& [what, bytes] : damaged) {
        EXPECT_FALSE(this->engine->load(bytes)) << what;
        EXPECT_EQ(this->engine->getSkipCounter(), 0) << what;
        // The cases share one engine, so a rack that changed would make every later comparison
        // meaningless; the assertion ends the test at the first change.
        ASSERT_EQ(this->engine->chunk(), before) << what;
    }
    EXPECT_TRUE(this->engine->getMono());
    EXPECT_EQ(this->engine->getCurrentProgramID(), 7);
    // A refusal is told by the return value alone, and the user sees no message for it.
    EXPECT_TRUE(MessageLog::texts().empty());
    // The good chunk itself loads.
    EXPECT_TRUE(this->engine->load(good));
    EXPECT_EQ(this->engine->getModuleCount(), 5);
}

// ---------------------------------------------------------------- set and get

TYPED_TEST(ChunkTest, OnlyAChunkFromElsewhereThatLoadsForgetsTheCurrentProgram)
{
    const Bytes chunk = this->engine->chunk();
    this->engine->setCurrent(0, 5);
    // With true as the second argument the current program stays 5; without it, as further down, a
    // chunk that loads sets the program to -1 and leaves the bank at 0.
    EXPECT_TRUE(this->engine->load(chunk, true));
    EXPECT_EQ(this->engine->getCurrentProgramID(), 5);
    // 75 bytes are one short of the header, so nothing can be read, and a failed load must not
    // forget the program either.
    EXPECT_FALSE(this->engine->load(chunk.substr(0, 75)));
    EXPECT_EQ(this->engine->getCurrentProgramID(), 5);
    EXPECT_TRUE(this->engine->load(chunk));
    EXPECT_EQ(this->engine->getCurrentProgramID(), -1);
    EXPECT_EQ(this->engine->getCurrentBank(), 0);
}

TYPED_TEST(ChunkTest, GetPresetSkipsBlocksOnlyOnTheCriticalThread)
{
    this->engine->add("test_stereo");
    // The first block names this thread critical.
    std::vector<float> l(64, 0.1f), r(64, 0.1f);
    float* io[2] = {l.data(), r.data()};
    this->engine->processHostBlock(io, io, 64);
    ASSERT_EQ(this->engine->getCriticalThreadId(), qvxCurrentThreadId());

    // Skips counted while the module was added or the block ran are cleared, so that each figure
    // below belongs to one call of chunk().
    this->engine->skips = 0;
    std::thread other([this] { this->engine->chunk(); });
    other.join();
    EXPECT_EQ(this->engine->skips, 0);

    this->engine->chunk();
    EXPECT_EQ(this->engine->skips, 2);   // getPreset's and the writer's own
    // Both skips asked for on the critical thread have been taken back by the time the call
    // returns.
    EXPECT_EQ(this->engine->getSkipCounter(), 0);
}

// ---------------------------------------------------------------- timer and map queries

TYPED_TEST(ChunkTest, PresetTimer)
{
    EXPECT_FALSE(this->engine->testPresetTimerTooClose(1000));   // never reset
    this->engine->resetPresetTimer();
    EXPECT_TRUE(this->engine->testPresetTimerTooClose(1000));
    // The sleep lasts at least 40 ms, so a window of 30 ms has surely passed, while one of 1000 ms
    // is still open unless the machine stalls for most of a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_FALSE(this->engine->testPresetTimerTooClose(30));
    EXPECT_TRUE(this->engine->testPresetTimerTooClose(1000));
}

TYPED_TEST(ChunkTest, MapEntryQueries)
{
    ASSERT_TRUE(this->engine->load(chunkBytes("KZ2a", 10, 0.0f, 0.0f, 0, {{-1, 28, 0xB0, 7}, {0, PARAM_GAIN, 0x90, -1}},
                                              {entry("test_stereo", testBlob(10, 1.0f))})));
    qvxParamMap& map = this->engine->getParamMap();
    // A load keeps no such entry, but the map is open to its callers.
    map.insert(std::next(map.begin(), 2), qvxMidiMapEntry{5, 600, -1, -1});
    // The iterator is taken after the insertion, which may invalidate earlier ones. It then walks
    // the two entries from the chunk, which the load keeps in front, and the inserted third.
    auto it = map.begin();
    EXPECT_EQ(this->engine->getMapEntryModuleName(it), "Chain header");
    EXPECT_EQ(this->engine->getMapEntryModuleIndex(it), -1);
    int32_t kind = 0, data1 = 0;
    EXPECT_TRUE(this->engine->getMapEntryMidi(it, &kind, &data1));
    EXPECT_EQ(kind, 0xB0);
    EXPECT_EQ(data1, 7);
    ++it;
    EXPECT_EQ(this->engine->getMapEntryModuleName(it), "test_stereo");
    EXPECT_EQ(this->engine->getMapEntryParameterName(it), "");   // no name in the table
    ++it;
    // An entry may name a module and parameter that do not exist.
    EXPECT_EQ(this->engine->getMapEntryModuleName(it), "");
    EXPECT_EQ(this->engine->getMapEntryParameterName(it), "");
    // The index is given back as it stands in the entry, though the rack has one module; it is the
    // names that turn empty when there is nothing to look up. Callers must check the index before
    // they use it.
    EXPECT_EQ(this->engine->getMapEntryModuleIndex(it), 5);
}

// ---------------------------------------------------------------- the codec alone

TEST(ProgramChunkCodec, DroppingUnusableEntriesKeepsTheFirstOfEachModuleAndId)
{
    using E = qvxMidiMapEntry;
    const auto same = [](const qvxParamMap& map, const std::vector<E>& want) {
        // The sizes are compared first because std::equal is given no end for the second range and
        // would read past it if the map were longer.
        if (map.size() != want.size())
            return false;
        return std::equal(map.begin(), map.end(), want.begin(), [](const E& a, const E& b) {
            return a.module == b.module && a.parameter == b.parameter && a.kind == b.kind && a.data1 == b.data1;
        });
    };
    // Each row gives the rack's size, the size of the id table, the entries going in and those
    // expected to stay, in their order. Valid modules lie below the first number and valid ids
    // from 0 to one below the second, so with 10 ids 9 stays and 10 goes. An entry of the engine
    // keeps its negative position as written: INT32_MIN is not changed to -1.
    const struct {
        const char* what;
        int32_t modules, ids;
        std::vector<E> in, kept;
    } rows[] = {
        {"nothing to drop", 2, 10, {{0, 1, 2, 3}, {1, 1, -1, -1}, {-1, 9, 0xB0, 7}},
         {{0, 1, 2, 3}, {1, 1, -1, -1}, {-1, 9, 0xB0, 7}}},
        {"modules at and past the last", 2, 10, {{2, 1, 0, 0}, {0, 1, 0, 0}, {INT32_MAX, 1, 0, 0}}, {{0, 1, 0, 0}}},
        {"ids outside the table", 2, 10, {{0, -1, 0, 0}, {0, 10, 0, 0}, {0, 9, 0, 0}, {0, INT32_MIN, 0, 0}},
         {{0, 9, 0, 0}}},
        {"a repeat keeps the first assignment", 2, 10, {{1, 3, 0xB0, 1}, {0, 3, 0xB0, 2}, {1, 3, 0x90, 4}},
         {{1, 3, 0xB0, 1}, {0, 3, 0xB0, 2}}},
        {"every negative position is the engine", 1, 10, {{-1, 4, 0, 1}, {-7, 4, 0, 2}, {INT32_MIN, 5, 0, 3}},
         {{-1, 4, 0, 1}, {INT32_MIN, 5, 0, 3}}},
        {"an empty rack keeps the engine's own", 0, 10, {{0, 1, 0, 0}, {-1, 1, 0, 0}}, {{-1, 1, 0, 0}}},
        {"a nonsense size keeps nothing", -5, -1, {{0, 1, 0, 0}, {-1, 1, 0, 0}}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        qvxParamMap map(row.in.begin(), row.in.end());
        // The function answers how many entries it dropped: in the row of ids outside the table
        // four go in and one stays, so it must answer 3.
        EXPECT_EQ(qvxDropUnusableMapEntries(map, row.modules, row.ids), int32_t(row.in.size() - row.kept.size()));
        EXPECT_TRUE(same(map, row.kept));
    }
}

TEST(ProgramChunkCodec, ReaderStaysInsideTheChunkForEveryLengthAndWord)
{
    // One map entry and two modules make 76 + 16 + 2 * 72 = 236 bytes, or 59 words. With eight
    // values for each word the loop reads 472 variants, so the chunk is kept small.
    const Bytes good = chunkBytes("KZ2a", 10, 1.0f, 2.0f, 0, {{0, 1, 2, 3}},
                                  {entry("a", testBlob(10, 1.0f)), entry("bb", testBlob(10, 2.0f))});
    qvxProgramChunk chunk;
    std::string why;
    ASSERT_TRUE(qvxReadProgramChunk(reinterpret_cast<const uint8_t*>(good.data()), int32_t(good.size()), chunk, why));
    ASSERT_EQ(chunk.modules.size(), 2u);
    EXPECT_EQ(chunk.modules[1].name, "bb");
    EXPECT_EQ(chunk.map.size(), 1u);
    // Every word set to every troublesome value: refused or read, never past the end.
    for (size_t at = 0; at + 4 <= good.size(); at += 4)
        for (int32_t v : {-1, 0, 1, 39, 40, 41, 0x7fffffff, int32_t(0x80000000)}) {
            Bytes b = good;
            Bytes w;
            putLE32(w, v);
            b.replace(at, 4, w);
            // A copy of exactly the chunk's length, so that the sanitizer sees any overrun.
            std::unique_ptr<uint8_t[]> exact(new uint8_t[b.size()]);
            std::memcpy(exact.get(), b.data(), b.size());
            // The reader may accept a changed chunk, since many words are plain settings; either
            // answer will do as long as it stays within the bytes.
            if (qvxReadProgramChunk(exact.get(), int32_t(b.size()), chunk, why)) {
                // A module read from a chunk points into the bytes it was read from and owns no
                // copy. The check must therefore run while the buffer of this round is alive, and
                // the pointers are void after it.
                for (const qvxChunkModule& m : chunk.modules)
                    EXPECT_LE(m.data + m.storedSize, exact.get() + b.size());
            }
        }
}

TEST(ProgramChunkCodec, AProgramHoldsAtMostTheModuleBound)
{
    // At the bound and one past it, the chunks are built alike and differ in nothing but the
    // count: 128 modules take 76 + 128 * 72 = 9292 bytes, and 129 take 9364. The refusal can then
    // have no other cause than the number of modules.
    for (int count : {QVX_CHUNK_MAX_MODULES, QVX_CHUNK_MAX_MODULES + 1}) {
        const std::vector<ModuleEntry> modules(size_t(count), entry("a", testBlob(10, 1.0f)));
        const Bytes bytes = chunkBytes("KZ2a", 10, 0.0f, 0.0f, 0, {}, modules);
        qvxProgramChunk chunk;
        std::string why;
        const bool read = qvxReadProgramChunk(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()),
                                              chunk, why);
        if (count <= QVX_CHUNK_MAX_MODULES) {
            EXPECT_TRUE(read) << why;
            EXPECT_EQ(chunk.modules.size(), size_t(count));
        } else {
            EXPECT_FALSE(read);
            // The reason must name the bound, so that it is not mistaken for damage. The number is
            // written out here, so a change of QVX_CHUNK_MAX_MODULES needs a change of this text
            // as well.
            EXPECT_NE(why.find("128 modules"), std::string::npos) << why;
        }
    }
}
