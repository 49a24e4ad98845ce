// amp_09: its stored record (defaults written over what a record held),
// the level law over the three volumes, the presence shelves, the
// valve-bias tremolo's rate and table, the channels a pot at 0 silences,
// and its tweak board.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_01.h"
#include "CorvaneTrion/modules/amps/amp_03.h"
#include "CorvaneTrion/modules/amps/amp_09.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "tests/CorvaneTrion/modules/amps/genericAmpTestSupport.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;

namespace {

template <typename E>
class Amp09 : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Amp09() { bench.setRate(48000.0f); }
    amp_09<T, Q>& amp(typename Bench<T, Q>::Owned& m) { return *dynamic_cast<amp_09<T, Q>*>(m.get()); }
    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(Amp09, Engines);

constexpr size_t kTubeBlocks[10] = {12, 192, 372, 552, 732, 912, 1092, 1272, 1452, 1632};

// The factory record as the module's tables give it, over `fill`: whole
// tube blocks from their type's loader, then the listed words; the first 28
// bytes of the supply area from its template; the signal record from its
// loader; every other word as named. What no table names keeps the fill.
Image factoryImage(uint8_t fill)
{
    Image g(2492, fill);
    qvxcTubeParams triode, pentode;
    qvxcTubeTypes::loadTubeType(1, &triode);
    qvxcTubeTypes::loadTubeType(8, &pentode);
    for (size_t k = 0; k < 9; ++k)
        g.putRecord(kTubeBlocks[k], triode);
    g.putRecord(1632, pentode);
    // (block, offset in the block, value): VPP 40, character 28, plate load 96,
    // softness 84, attenuation 116, cathode R 88 and C 92, grid R 112,
    // coupling 24, dynamic bias 72, class 56.
    struct Word { size_t block, at; float v; };
    const Word words[] = {
        {12, 40, 320}, {12, 96, 220}, {12, 84, 1}, {12, 116, 0}, {12, 88, 3}, {12, 92, 22}, {12, 112, 68},
        {192, 40, 320}, {192, 96, 220}, {192, 84, 1}, {192, 116, 0}, {192, 88, 3}, {192, 92, 22}, {192, 112, 68},
        {192, 24, 720},
        {372, 40, 320}, {372, 96, 100}, {372, 84, 1}, {372, 116, 0}, {372, 88, 1.5f}, {372, 92, 22}, {372, 112, 1},
        {552, 40, 320}, {552, 96, 150}, {552, 84, 1}, {552, 116, 0}, {552, 88, 2.2f}, {552, 92, 25}, {552, 112, 68},
        {732, 40, 320}, {732, 96, 22}, {732, 84, 1}, {732, 116, -20}, {732, 88, 1.5f}, {732, 92, 0.01f},
        {732, 112, 20}, {732, 72, 3},
        {912, 40, 320}, {912, 96, 70}, {912, 84, 1}, {912, 116, -12}, {912, 88, 3.6f}, {912, 112, 20}, {912, 72, 3},
        {1092, 40, 320}, {1092, 96, 70}, {1092, 84, 1}, {1092, 116, -12}, {1092, 88, 3.6f}, {1092, 112, 20},
        {1092, 72, 3},
        {1272, 40, 340}, {1272, 96, 100}, {1272, 84, 1}, {1272, 116, -3}, {1272, 88, 1}, {1272, 112, 2},
        {1452, 40, 340}, {1452, 96, 100}, {1452, 84, 1}, {1452, 116, -3}, {1452, 88, 1}, {1452, 112, 2},
        {1632, 40, 350}, {1632, 92, 25}, {1632, 88, 0.26f}, {1632, 112, 2}, {1632, 56, 0.75f}};
    for (const Word& w : words)
        g.putFloat(w.block + w.at, w.v);
    g.putInt(372 + 28, 3).putInt(1632 + 60, 2).putInt(1632 + 28, 5);
    for (size_t block : {912, 1092, 1272, 1452})
        g.putInt(block + 124, 2006);
    g.putFloat(0, 3).putFloat(4, 7).putFloat(8, 10);
    qvxcPowerSupplyParams supply;
    std::memset(&supply, 0, sizeof supply);
    qvxcPowerSupply<float, 0>::loadTemplate(5, &supply);
    std::memcpy(g.bytes.data() + 1812, &supply, 28);
    g.putFloat(1892, 0);
    g.putInt(1896, 5).putFloat(1900, 10).putFloat(1904, 12000).putFloat(1908, 0.05f).putFloat(1912, -1);
    g.putFloat(1916, 0.0003f);
    g.putFloat(1972, 5).putFloat(1976, 5).putFloat(1980, 5).putFloat(1984, 5).putInt(1988, 8);
    g.putFloat(2120, 0).putFloat(2124, 0).putFloat(2128, 0);
    qvxcSignalIOParams io;
    std::memset(&io, fill, sizeof io);   // the loader writes the words it owns
    qvxcSignalIO<float, 0>::loadDefaults(&io);
    g.putRecord(2132, io).putFloat(2132, 0.125f);
    return g;
}

}  // namespace

TYPED_TEST(Amp09, IdentityAndFactoryRecord)
{
    auto& b = this->bench;
    auto m = b.create("amp_09");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getModuleName(), "amp_09");
    EXPECT_EQ(m->getCategory(), 4);
    EXPECT_EQ(m->getStateSize(), 2492);
    EXPECT_EQ(m->getProcessChannels(), 1);
    EXPECT_EQ(m->getDefaultCabinet(), "Misc/Fox 2x12 AlNiCo.ewav");
    EXPECT_EQ(firstDifference(b.record(*m), factoryImage(0).bytes), -1);

    // The defaults written over a record that held something else keep every
    // byte they do not name.
    ASSERT_EQ(b.load(*m, std::vector<uint8_t>(2492, 0xA5)), 1);
    EXPECT_EQ(m->OnSetPreset(nullptr, 0), 1);
    EXPECT_EQ(firstDifference(b.record(*m), factoryImage(0xA5).bytes), -1);

    // Prepare writes the supply's factor (1 - 0.1 / 2) into all ten tube
    // records and nothing else.
    ASSERT_EQ(m->OnSetPreset(nullptr, 0), 1);
    ASSERT_EQ(b.load(*m, factoryImage(0).bytes), 1);
    b.prepare(*m);
    Image prepared = factoryImage(0);
    for (size_t block : kTubeBlocks)
        prepared.putFloat(block + 36, 0.95f);
    EXPECT_EQ(firstDifference(b.record(*m), prepared.bytes), -1);

    const std::vector<uint8_t> other = tolvikTest::garbage(2492, 9);
    ASSERT_EQ(b.load(*m, other), 1);
    EXPECT_EQ(b.record(*m), other);
}

TEST(Amp09Engines, AFloatRecordLoadsIntoTheDoubleModule)
{
    Bench<float, 0> fb;
    Bench<double, 1> db;
    auto f = fb.create("amp_09");
    fb.setFloat(*f, amp_09Ids::kGain3, 6.5f);
    fb.setFloat(*f, amp_09Ids::kTremoloDepth, 4.0f);
    fb.setFloat(*f, qvxcGenericAmpIds::kTreble, 8.0f);
    auto d = db.create("amp_09");
    ASSERT_EQ(db.load(*d, fb.record(*f)), 1);
    EXPECT_EQ(db.record(*d), fb.record(*f));
    EXPECT_EQ(db.getFloat(*d, amp_09Ids::kGain3), 6.5f);
    EXPECT_EQ(db.getFloat(*d, amp_09Ids::kTremoloDepth), 4.0f);
    EXPECT_EQ(db.getFloat(*d, qvxcGenericAmpIds::kAmpTreble), 8.0f);
}

// exp((level - 42 - 0.5 x the loudest volume) / 8.656).
TYPED_TEST(Amp09, LevelLawOverTheThreeVolumes)
{
    using T = typename TestFixture::T;
    auto& b = this->bench;
    auto m = b.create("amp_09");
    b.prepare(*m);
    auto& a = this->amp(m);
    auto law = [](double level, double loudest) { return std::exp((level - 42.0 - 0.5 * loudest) / 8.656); };
    EXPECT_NEAR(double(a.m_power.m_outputGain), law(0, 10), 1e-8);
    EXPECT_NEAR(double(a.m_power.m_outputGain), 0.0043841, 1e-7);
    b.setFloat(*m, qvxcGenericAmpIds::kOutputAdjust, 47.0f);
    EXPECT_NEAR(double(a.m_power.m_outputGain), 1.0, 1e-6);
    b.setFloat(*m, amp_09Ids::kGain1, 12.0f);
    EXPECT_NEAR(double(a.m_power.m_outputGain), law(47, 12), 1e-6);
    EXPECT_NEAR(double(a.m_power.m_outputGain), 0.89090, 1e-5);
    // Any of the three may be the loudest; the quieter ones never count.
    b.setFloat(*m, amp_09Ids::kGain1, 0.0f);
    b.setFloat(*m, amp_09Ids::kGain3, 2.0f);
    EXPECT_NEAR(double(a.m_power.m_outputGain), law(47, 7), 1e-6);
    b.setFloat(*m, amp_09Ids::kGain2, 1.0f);
    EXPECT_NEAR(double(a.m_power.m_outputGain), law(47, 2), 1e-6);
    b.setFloat(*m, qvxcGenericAmpIds::kOutputLevel, -3.4028235e38f);
    EXPECT_EQ(a.m_power.m_outputGain, T(0));

    // A volume at 0 switches its channel's pot off; the knob sets the pot's travel.
    EXPECT_TRUE(a.m_splitNormal.m_atMinimum);
    EXPECT_FALSE(a.m_splitTremolo.m_atMinimum);
    b.setFloat(*m, amp_09Ids::kGain2, 10.0f);
    EXPECT_EQ(a.m_splitTremolo.m_mix, T(1));

    // Bass and treble reach the stack; mid is no knob of this amplifier.
    EXPECT_TRUE(b.setFloat(*m, qvxcGenericAmpIds::kAmpBass, 2.0f));
    EXPECT_EQ(a.m_tonestack.params.bass, 2.0f);
    EXPECT_EQ(b.getFloat(*m, qvxcGenericAmpIds::kBass), 2.0f);
    const std::vector<uint8_t> before = b.record(*m);
    for (int32_t id : {qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kAmpMid, amp_03Ids::kCleanSwitch,
                       amp_01Ids::kDrive, amp_09Ids::kTremoloSpeed + 1}) {
        bool answered = true;
        EXPECT_FALSE(b.setFloat(*m, id, 1.0f)) << id;
        b.getFloat(*m, id, &answered);
        EXPECT_FALSE(answered) << id;
    }
    EXPECT_EQ(b.record(*m), before);
}

// Both phases pass a 400 Hz high shelf of -0.6 dB per presence step; after
// a prepare the negative one is a whole copy of the positive one.
TYPED_TEST(Amp09, PresenceOnBothPhases)
{
    using T = typename TestFixture::T;
    constexpr int Q = TestFixture::Q;
    auto& b = this->bench;
    auto m = b.create("amp_09");
    std::vector<uint8_t> r = b.record(*m);
    qvxPutLEFloat(&r[2120], 5.0f);
    ASSERT_EQ(b.load(*m, r), 1);
    b.prepare(*m);
    auto& a = this->amp(m);
    auto expectShelf = [&](float presence) {
        qvxcGenfilter<T, Q> designed(1, 44100);
        designed.setupHS(T(b.internalRate()), T(400), T(-0.6f) * T(presence), T(0.5f));
        qvxcGenfilter<T, Q> positive(1, 44100), negative(1, 44100);
        positive = a.m_presencePositive;
        negative = a.m_presenceNegative;
        for (int n = 0; n < 64; ++n) {
            const T x = n == 0 ? T(1) : T(0);
            const T want = designed.processSecondOrder(x, 0);
            ASSERT_EQ(positive.processSecondOrder(x, 0), want) << presence << " at " << n;
            ASSERT_EQ(negative.processSecondOrder(x, 0), want) << presence << " at " << n;
        }
    };
    expectShelf(5.0f);
    b.setFloat(*m, qvxcGenericAmpIds::kAmpPresence, 10.0f);
    EXPECT_EQ(b.getFloat(*m, qvxcGenericAmpIds::kPresence), 10.0f);
    expectShelf(10.0f);
}

// The rate is 2 + speed / 2 Hz in table steps of 256 per period; the table
// is 1 - d (1 - (sin + 1) / 2) with d = depth / 10, so the bias shift
// (u - 2) x 1.6 swings between -1.6 and -1.6 (1 + d).
TYPED_TEST(Amp09, ValveBiasTremolo)
{
    using T = typename TestFixture::T;
    auto& b = this->bench;
    auto m = b.create("amp_09");
    b.prepare(*m);
    auto& a = this->amp(m);
    const double rate = b.internalRate();
    EXPECT_TRUE(a.m_tremolo.m_tubeMode);
    EXPECT_NEAR(double(a.m_tremolo.m_increment), 2.0 * 256.0 / rate, 1e-9);
    b.setFloat(*m, amp_09Ids::kTremoloSpeed, 10.0f);
    EXPECT_NEAR(double(a.m_tremolo.m_increment), 7.0 * 256.0 / rate, 1e-8);
    b.setFloat(*m, amp_09Ids::kTremoloSpeed, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(a.state().tremoloSpeed));
    EXPECT_EQ(b.getFloat(*m, amp_09Ids::kTremoloSpeed), 0.5f);
    EXPECT_NEAR(double(a.m_tremolo.m_increment), 2.25 * 256.0 / rate, 1e-8);
    b.prepare(*m);   // the same from a stored NaN
    EXPECT_NEAR(double(a.m_tremolo.m_increment), 2.25 * 256.0 / rate, 1e-8);

    const T* table = a.m_tremolo.m_table.m_table;
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table[i], T(1)) << i;
    for (float depth : {2.5f, 10.0f}) {
        b.setFloat(*m, amp_09Ids::kTremoloDepth, depth);
        const double d = depth / 10.0;
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR(double(table[i]), 1.0 - d * (1.0 - (std::sin(6.283185307179586 * i / 256) + 1.0) / 2.0),
                        1e-5)
                << depth << " at " << i;
        EXPECT_NEAR((double(table[64]) - 2.0) * 1.6, -1.6, 1e-5);
        EXPECT_NEAR((double(table[192]) - 2.0) * 1.6, -1.6 * (1.0 + d), 1e-5);
    }
    // A stored depth builds the same table at prepare.
    std::vector<T> byKnob(table, table + 256);
    b.prepare(*m);
    EXPECT_EQ(std::vector<T>(table, table + 256), byKnob);

    // A stereo block after a mono one: channel 1 starts at channel 0's phase.
    b.render(*m, std::vector<double>(1000, 0.1), 256);
    const T phase0 = a.m_tremolo.m_phase[0];
    std::vector<double> left(1, 0.1), right(1, 0.1);
    b.renderStereo(*m, left, right, 1);
    EXPECT_EQ(a.m_tremolo.m_phase[1], a.m_tremolo.m_phase[0]);
    EXPECT_NE(a.m_tremolo.m_phase[0], phase0);
}

// With the Tremolo volume at 0 its channel and the tremolo rest: depth and
// speed change nothing. With the volume up they do.
TYPED_TEST(Amp09, TremoloVolumeZeroIgnoresDepthAndSpeed)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    const std::vector<double> x = tolvikTest::pluck(size_t(rate * 0.1), rate);
    auto run = [&](float volume, float depth, float speed) {
        auto m = b.create("amp_09");
        b.prepare(*m);
        b.setFloat(*m, amp_09Ids::kGain2, volume);
        b.setFloat(*m, amp_09Ids::kTremoloDepth, depth);
        b.setFloat(*m, amp_09Ids::kTremoloSpeed, speed);
        return b.render(*m, x, 256);
    };
    const std::vector<double> still = run(0.0f, 0.0f, 0.0f);
    EXPECT_GT(tolvikTest::rms(still), 1e-4);
    EXPECT_EQ(run(0.0f, 10.0f, 10.0f), still);
    EXPECT_NE(run(7.0f, 10.0f, 10.0f), run(7.0f, 0.0f, 0.0f));
    // All three at 0: the power section still runs, on silence.
    auto m = b.create("amp_09");
    b.prepare(*m);
    for (int32_t id : {amp_09Ids::kGain1, amp_09Ids::kGain2, amp_09Ids::kGain3})
        b.setFloat(*m, id, 0.0f);
    EXPECT_TRUE(allFinite(b.render(*m, x, 256)));
}

TYPED_TEST(Amp09, Board)
{
    const std::vector<std::string> expected = {
        "15:Brilliant channel@0", "15:Tremolo channel@0", "15:Normal channel@0", "15:Brilliant channel@1",
        "15:Tremolo channel@1", "11:@1", "16:Tonestack@2", "15:Tremolo channel@2", "11:@2", "11:@3",
        "15:Tremolo channel@3", "11:@3", "11:@4", "15:LTP (Positive input)@5", "15:LTP (Negative input)@5",
        "11:@6", "15:Output stage@7", "14:Power supply@-1", "18:Output transformer@-1",
        "24:Signal input / output@8"};
    genericAmpTest::expectBoard(this->bench, "amp_09", expected);
}
