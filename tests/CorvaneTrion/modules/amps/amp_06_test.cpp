// amp_06: its stored record, the level law over the two volumes, the
// tremolo's table and step, the channel-I shelf at a new rate, the feedback
// loop one sample late, and its tweak board.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_01.h"
#include "CorvaneTrion/modules/amps/amp_03.h"
#include "CorvaneTrion/modules/amps/amp_06.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "tests/CorvaneTrion/modules/amps/genericAmpTestSupport.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;

namespace {

// The suite runs once per engine type, and gtest builds a new fixture for each test, so one test's
// knob settings cannot leak into the next. The bench starts at 48 kHz, which the worked numbers
// below rely on.
template <typename E>
class Amp06 : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Amp06() { bench.setRate(48000.0f); }
    // The cast gives null for a module of another type, and the result is dereferenced at once, so
    // pass only a module that was created as "amp_06" with this engine.
    amp_06<T, Q>& amp(typename Bench<T, Q>::Owned& m) { return *dynamic_cast<amp_06<T, Q>*>(m.get()); }
    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(Amp06, Engines);

// Builds the expected 1752-byte record by hand, so the module's defaults are checked against an
// independent source. Whole records go in first and single words after them, because a later put
// overwrites an earlier one at the same offset.
Image factoryImage()
{
    Image g(1752);
    g.putFloat(0, 5.0f).putFloat(4, 5.0f);
    // The tube library fills two complete parameter sets here; the same triode set is then copied
    // into five places, and the table below turns those copies into different stages.
    qvxcTubeParams triode{}, pentode{};
    qvxcTubeTypes::loadTubeType(1, &triode);
    qvxcTubeTypes::loadTubeType(13, &pentode);
    g.putRecord(8, triode).putRecord(188, triode).putRecord(368, triode).putRecord(700, triode);
    g.putRecord(880, triode).putRecord(1060, pentode);
    // (record, offset in the record, value) as the module's table lists them.
    struct Word { size_t record, at; float v; };
    const Word words[] = {
        {8, 40, 360}, {8, 88, 1.6f}, {8, 92, 10}, {8, 96, 150}, {8, 112, 68},
        {188, 40, 360}, {188, 88, 1.6f}, {188, 92, 10}, {188, 96, 100}, {188, 112, 68}, {188, 116, -2},
        {368, 40, 380}, {368, 88, 1}, {368, 92, 0}, {368, 112, 170},
        {700, 40, 380}, {700, 88, 1}, {700, 92, 0}, {700, 96, 82}, {700, 112, 27},
        {880, 40, 380}, {880, 88, 1}, {880, 92, 0}, {880, 96, 100}, {880, 112, 27}, {880, 116, 0},
        {1060, 40, 440}};
    // The position is the record's start plus the word's offset: {8, 40, 360} writes 360 at byte
    // 48. Running this before the putRecord calls would lose the values again.
    for (const Word& w : words)
        g.putFloat(w.record + w.at, w.v);
    // These words hold integers, so they cannot go through the float table above; 368 + 124 puts
    // the first one at byte 492.
    g.putInt(368 + 124, 2006).putInt(700 + 124, 2006).putInt(880 + 124, 2006).putInt(1060 + 60, 2);
    g.putFloat(548, 10);
    g.putFloat(552, 5).putFloat(556, 5).putFloat(560, 5).putFloat(564, 0).putInt(568, 4);
    g.putInt(1240, 2).putFloat(1248, 0.01f).putFloat(1252, 0.0002f).putFloat(1256, 15).putInt(1260, 2006);
    g.putFloat(1264, 0.1f);
    g.putFloat(1320, 0);
    g.putFloat(1324, 6).putFloat(1328, 0).putInt(1344, 2006);
    g.putInt(1364, 5).putFloat(1368, 10).putFloat(1372, 12000).putFloat(1376, 0.05f).putFloat(1380, -1);
    g.putFloat(1384, 0.0003f);
    g.putFloat(1440, 1);
    qvxcSignalIOParams io{};
    qvxcSignalIO<float, 0>::loadDefaults(&io);
    // The defaults are copied first and their first word is then replaced by 1, so the order of
    // these two puts matters.
    g.putRecord(1444, io).putFloat(1444, 1.0f);
    return g;
}

}  // namespace

TYPED_TEST(Amp06, IdentityAndFactoryRecord)
{
    auto& b = this->bench;
    auto m = b.create("amp_06");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getModuleName(), "amp_06");
    EXPECT_EQ(m->getCategory(), 4);
    EXPECT_EQ(m->getStateSize(), 1752);
    EXPECT_EQ(m->getProcessChannels(), 1);
    EXPECT_EQ(m->getDefaultCabinet(), "British Collection/1972/ux87.ewav");
    const std::vector<uint8_t> fresh = b.record(*m);
    // A result of -1 means that no byte differs. Comparing the whole record also catches a change
    // in words that nobody listed.
    EXPECT_EQ(firstDifference(fresh, factoryImage().bytes), -1);
    EXPECT_EQ(qvxGetLEInt32(&fresh[1344]), 2006);
    // The last 64 bytes, 1688 to 1751, must be zero in a new record.
    EXPECT_EQ(std::vector<uint8_t>(fresh.begin() + 1688, fresh.end()), std::vector<uint8_t>(64, 0));

    // Prepare writes the supply's factor (1 - 0.1 / 2) into every tube record, nothing else.
    b.prepare(*m);
    Image prepared = factoryImage();
    // The factor sits at offset 36 of a tube record, so the first one is at byte 44. The pentode's
    // record at 1060 receives it like the triodes.
    for (size_t record : {8, 188, 368, 700, 880, 1060})
        prepared.putFloat(record + 36, 0.95f);
    EXPECT_EQ(firstDifference(b.record(*m), prepared.bytes), -1);

    // Loading must keep arbitrary bytes as they are: a word clamped or corrected on the way into
    // the record would show up as a difference.
    const std::vector<uint8_t> other = tolvikTest::garbage(1752, 5);
    ASSERT_EQ(b.load(*m, other), 1);
    EXPECT_EQ(b.record(*m), other);
}

TEST(Amp06Engines, AFloatRecordLoadsIntoTheDoubleModule)
{
    // The stored record has one layout for both sample types. The two knobs are moved off their
    // factory values of 5 and 0, so a load that did nothing could not pass.
    Bench<float, 0> fb;
    Bench<double, 1> db;
    auto f = fb.create("amp_06");
    fb.setFloat(*f, amp_06Ids::kGain2, 7.5f);
    fb.setFloat(*f, amp_06Ids::kTremoloDepth, 3.0f);
    auto d = db.create("amp_06");
    ASSERT_EQ(db.load(*d, fb.record(*f)), 1);
    EXPECT_EQ(db.record(*d), fb.record(*f));
    EXPECT_EQ(db.getFloat(*d, amp_06Ids::kGain2), 7.5f);
    EXPECT_EQ(db.getFloat(*d, amp_06Ids::kTremoloDepth), 3.0f);
}

TYPED_TEST(Amp06, LevelLawDriveAndPresence)
{
    using T = typename TestFixture::T;
    auto& b = this->bench;
    auto m = b.create("amp_06");
    b.prepare(*m);
    auto& a = this->amp(m);
    // Both volumes stand at 5 here, which gives -42.5 in the exponent. With one at 10 the expected
    // 0.0055237 equals exp(-45 / 8.656), so a higher volume lowers this gain.
    EXPECT_NEAR(double(a.m_power.m_outputGain), std::exp(-42.5 / 8.656), 1e-8);
    EXPECT_NEAR(double(a.m_power.m_outputGain), 0.0073733, 1e-7);
    EXPECT_NEAR(double(a.m_drive), 1.0, 1e-7);
    b.setFloat(*m, amp_06Ids::kGain2, 10.0f);
    EXPECT_NEAR(double(a.m_power.m_outputGain), 0.0055237, 1e-7);
    EXPECT_EQ(a.m_gainPotII.m_mix, T(1));
    // The louder volume counts: turning the other one down changes nothing.
    const T louder = a.m_power.m_outputGain;
    b.setFloat(*m, amp_06Ids::kGain1, 0.0f);
    EXPECT_EQ(a.m_power.m_outputGain, louder);
    // The lowest finite float serves as "off": the gain must become exactly zero, not merely very
    // small.
    b.setFloat(*m, qvxcGenericAmpIds::kOutputAdjust, -3.4028235e38f);
    EXPECT_EQ(a.m_power.m_outputGain, T(0));
    // The drive is the knob divided by ten: 4 gives 0.4, and the factory setting gives the 1.0
    // checked above.
    b.setFloat(*m, amp_06Ids::kDrive, 4.0f);
    EXPECT_NEAR(double(a.m_drive), 0.4, 1e-7);

    // Presence lives in the tone stack's fourth word but never touches the stack.
    const qvxcTonestackParams stackBefore = a.m_toneStack.params;
    const T mixBefore = a.m_power.m_presence.m_mixDirect;
    b.setFloat(*m, qvxcGenericAmpIds::kAmpPresence, 7.0f);
    EXPECT_EQ(a.state().tonestack.control4, 7.0f);
    // The value was written through kAmpPresence and is read through kPresence: both ids must
    // reach the same stored word.
    EXPECT_EQ(b.getFloat(*m, qvxcGenericAmpIds::kPresence), 7.0f);
    EXPECT_EQ(std::memcmp(&stackBefore, &a.m_toneStack.params, sizeof stackBefore), 0);
    EXPECT_NE(a.m_power.m_presence.m_mixDirect, mixBefore);

    // The record keeps the infinity it was given, while the running stack falls back to 0.5.
    // Reading the knob returns the stack's value, not the stored one.
    b.setFloat(*m, qvxcGenericAmpIds::kMid, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isinf(a.state().tonestack.mid));
    EXPECT_EQ(a.m_toneStack.params.mid, 0.5f);
    EXPECT_EQ(b.getFloat(*m, qvxcGenericAmpIds::kMid), 0.5f);
    // These ids belong to other amps. The flag starts as true, so finding it false proves that the
    // read itself reported the id as unknown.
    for (int32_t id : {amp_03Ids::kCleanSwitch, amp_01Ids::kGain3}) {
        bool answered = true;
        EXPECT_FALSE(b.setFloat(*m, id, 1.0f)) << id;
        b.getFloat(*m, id, &answered);
        EXPECT_FALSE(answered) << id;
    }
}

// Each volume moves its own channel's pot; the two pots are alike, so one
// volume gives both the same divider.
TYPED_TEST(Amp06, EachVolumeMovesItsOwnChannelsPot)
{
    auto& b = this->bench;
    auto m = b.create("amp_06");
    b.prepare(*m);
    auto& a = this->amp(m);
    // Two different values are used so that crossed wiring between the knobs and the pots would be
    // noticed.
    b.setFloat(*m, amp_06Ids::kGain1, 3.0f);
    b.setFloat(*m, amp_06Ids::kGain2, 8.0f);
    EXPECT_EQ(a.state().gainChannelI, 3.0f);
    EXPECT_EQ(a.state().gainChannelII, 8.0f);
    // The mixes are copied by value, because the knob moves below overwrite the pots they come
    // from.
    const auto atThree = a.m_gainPotI.m_mix, atEight = a.m_gainPotII.m_mix;
    EXPECT_LT(atThree, atEight);
    b.setFloat(*m, amp_06Ids::kGain2, 3.0f);
    EXPECT_EQ(a.m_gainPotII.m_mix, atThree);
    b.setFloat(*m, amp_06Ids::kGain1, 8.0f);
    EXPECT_EQ(a.m_gainPotI.m_mix, atEight);
}

// The knob gives the swing a prepare gives for the same stored depth; the
// table follows 1 - d (1 - (sin + 1) / 2).
TYPED_TEST(Amp06, TremoloTableAndStep)
{
    using T = typename TestFixture::T;
    auto& b = this->bench;
    auto m = b.create("amp_06");
    b.prepare(*m);
    auto& a = this->amp(m);
    // The pointer is taken once and read again after knob moves and a prepare, so the test also
    // relies on the table being rewritten in place.
    const T* table = a.m_tremolo.m_table.m_table;
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table[i], T(1)) << i;   // depth 0: Channel II unmodulated
    // The phase counts table entries, so the step is speed x 256 / rate: 6 x 256 / 48000 = 0.032.
    // The literal is checked only where the engine's internal rate is 48 kHz.
    const double rate = b.internalRate();
    EXPECT_NEAR(double(a.m_tremolo.m_increment), 6.0 * 256.0 / rate, 1e-8);
    if (rate == 48000.0) {
        EXPECT_NEAR(double(a.m_tremolo.m_increment), 0.032, 1e-8);
    }

    // Depth 10 makes d = 1. Entry 0 has sine 0 and gives 0.5, entry 64 has sine 1 and gives 1, and
    // entry 192 has sine -1 and gives 0.
    b.setFloat(*m, amp_06Ids::kTremoloDepth, 10.0f);
    EXPECT_NEAR(double(table[0]), 0.5, 1e-6);
    EXPECT_NEAR(double(table[64]), 1.0, 1e-6);
    EXPECT_NEAR(double(table[192]), 0.0, 1e-6);
    EXPECT_EQ(b.getFloat(*m, amp_06Ids::kTremoloDepth), 10.0f);
    b.setFloat(*m, amp_06Ids::kTremoloDepth, 5.0f);
    EXPECT_NEAR(double(table[192]), 0.5, 1e-6);
    // A copy is needed, since the prepare may rewrite the very table that the pointer shows.
    const std::vector<T> knobTable(table, table + 256);
    b.prepare(*m);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table[i], knobTable[size_t(i)]) << i;
    b.setFloat(*m, amp_06Ids::kTremoloSpeed, 3.0f);
    EXPECT_NEAR(double(a.m_tremolo.m_increment), 3.0 * 256.0 / rate, 1e-8);

    // A stereo block after a mono block: channel 1 starts at channel 0's phase.
    b.render(*m, std::vector<double>(1000, 0.1), 256);
    const T phase0 = a.m_tremolo.m_phase[0];
    // One stereo sample is enough: channel 1 took no part in the mono blocks, so equal phases mean
    // it was brought to channel 0's position. The last check shows that the phase did advance.
    std::vector<double> left(1, 0.1), right(1, 0.1);
    b.renderStereo(*m, left, right, 1);
    EXPECT_EQ(a.m_tremolo.m_phase[1], a.m_tremolo.m_phase[0]);
    EXPECT_NE(a.m_tremolo.m_phase[0], phase0);
}

// The shelf of Channel I follows the rate at every prepare.
TEST(Amp06Rate, ChannelIShelfFollowsTheRate)
{
    Bench<float, 0> b;
    b.setRate(48000.0f);
    auto m = b.create("amp_06");
    auto& a = *dynamic_cast<amp_06<float, 0>*>(m.get());
    // The rate changes after creation, so a shelf still designed for 48 kHz would give a different
    // impulse response.
    b.setRate(96000.0f);
    b.prepare(*m);
    qvxcGenfilter<float, 0> designed(1, 44100);
    // The reference is designed at the internal rate, not the host rate, because the shelf runs
    // inside the engine. Exact equality needs both filters to start from silence, so nothing is
    // rendered first.
    designed.setupLS(b.internalRate(), 1540.0f, -6.0f, 0.5f);
    std::vector<float> x(64, 0.0f);
    x[0] = 1.0f;
    for (float v : x)
        EXPECT_EQ(a.m_channelIShelf.processFirstOrder(v, 0), designed.processFirstOrder(v, 0));
}

TYPED_TEST(Amp06, FeedbackActsOneSampleLate)
{
    // 1440 is the byte offset of the word that the factory image sets to 1. The wrapper ends this
    // test if the helper fails fatally.
    ASSERT_NO_FATAL_FAILURE(genericAmpTest::expectAmountHeardOneSampleLate(this->bench, "amp_06", 1440));
}

TYPED_TEST(Amp06, Board)
{
    // The strings read number:title@place. Parallel parts share a place, such as the two inputs at
    // 0 and the two LTP halves at 5, while the supply, transformer and feedback loop carry -1.
    const std::vector<std::string> expected = {
        "15:Input stage (Channel I)@0", "15:Input stage (Channel II)@0", "15:Triode@1", "11:@2",
        "16:Tonestack@3", "11:@4", "15:LTP (Positive input)@5", "15:LTP (Negative input)@5", "15:Output stage@6",
        "14:Power supply@-1", "18:Output transformer@-1", "19:Feedback loop (NFB)@-1",
        "24:Signal input / output@7"};
    genericAmpTest::expectBoard(this->bench, "amp_06", expected);
}
