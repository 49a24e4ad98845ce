// amp_03: its stored record (the negative zero among it), the level law,
// presence and the feedback loop one sample late, the supply meter, and its
// tweak board.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_01.h"
#include "CorvaneTrion/modules/amps/amp_03.h"
#include "CorvaneTrion/modules/poweramps/feedbackPowerSection.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "tests/CorvaneTrion/modules/amps/genericAmpTestSupport.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;

namespace {

// Runs every test below once for each engine type in Engines. GoogleTest builds a new fixture per
// test, so the bench is already at 48 kHz when a test creates its module, and no setting carries
// over from one test to the next.
template <typename E>
class Amp03 : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Amp03() { bench.setRate(48000.0f); }
    // The bench hands modules out through a general handle; the cast reaches the concrete class so
    // that tests can read members such as m_power. The result is dereferenced at once, so the
    // handle must hold an amp_03 of the same engine.
    amp_03<T, Q>& amp(typename Bench<T, Q>::Owned& m) { return *dynamic_cast<amp_03<T, Q>*>(m.get()); }
    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(Amp03, Engines);

// Builds the expected 1716 bytes by hand instead of asking the module, so a changed default or a
// shifted field shows up as a differing byte. Order matters: whole tube records go in first, then
// single words are written over them.
Image factoryImage()
{
    Image g(1716);
    g.putFloat(0, 5.0f);
    qvxcTubeParams triode{}, pentode{};
    qvxcTubeTypes::loadTubeType(1, &triode);
    qvxcTubeTypes::loadTubeType(14, &pentode);
    // (record, offset in the record, value) as the module's table lists them.
    g.putRecord(8, triode).putRecord(188, triode).putRecord(368, triode).putRecord(548, triode);
    g.putRecord(728, triode).putRecord(908, pentode);
    // An entry adds its offset to the start of its tube record: {8, 40, 350} writes 350 at byte
    // 48, replacing what the tube type loaded there. A word that is neither listed nor written
    // further down keeps the loaded value.
    struct Word { size_t record, at; float v; };
    const Word words[] = {
        {8, 36, 0.75f}, {8, 40, 350}, {8, 76, 0.1f}, {8, 88, 1}, {8, 92, 0.3f}, {8, 116, -3},
        {188, 36, 0.75f}, {188, 40, 380}, {188, 88, 1}, {188, 92, 10}, {188, 112, 2}, {188, 116, -20},
        {368, 36, 0.75f}, {368, 40, 410}, {368, 76, 0.2f}, {368, 84, 1}, {368, 88, 2}, {368, 92, 0.5f},
        {368, 96, 50}, {368, 112, 120},
        {548, 36, 0.75f}, {548, 40, 380}, {548, 84, 1}, {548, 88, 1}, {548, 96, 82}, {548, 112, 27},
        {728, 36, 0.75f}, {728, 40, 380}, {728, 84, 1}, {728, 88, 1}, {728, 96, 100}, {728, 112, 27},
        {908, 36, 0.75f}, {908, 40, 380}, {908, 56, 0.25f}, {908, 88, 0}, {908, 92, 0.01f}, {908, 96, 1}};
    for (const Word& w : words)
        g.putFloat(w.record + w.at, w.v);
    // This is the word at offset 116 of the tube record at 368 (368 + 116 = 484). It is set as
    // little-endian bytes, the sign bit in the last one, so that the negative zero is spelled out
    // exactly as stored.
    g.bytes[484] = 0, g.bytes[485] = 0, g.bytes[486] = 0, g.bytes[487] = 0x80;   // -0.0
    g.putInt(548 + 124, 2006).putInt(728 + 124, 2006).putInt(908 + 60, 2);
    g.putFloat(1088, 5).putFloat(1092, 5).putFloat(1096, 5).putFloat(1100, 5).putInt(1104, 0);
    g.putFloat(1236, 4);
    g.putInt(1240, 2).putFloat(1248, 0.01f).putFloat(1252, 0.0002f).putFloat(1256, 15).putInt(1260, 2006);
    g.putFloat(1264, 0.1f);
    g.putInt(1320, 3).putFloat(1324, 10).putFloat(1328, 12000).putFloat(1332, 0.05f).putFloat(1336, -1);
    g.putFloat(1340, 0.0003f);
    g.putInt(1396, 2006).putFloat(1400, 0).putFloat(1404, 1);
    qvxcSignalIOParams io{};
    qvxcSignalIO<float, 0>::loadDefaults(&io);
    // The defaults cover byte 1408 too, so the 1.0 has to be written after them.
    g.putRecord(1408, io).putFloat(1408, 1.0f);
    return g;
}

}  // namespace

TYPED_TEST(Amp03, IdentityAndFactoryRecord)
{
    auto& b = this->bench;
    auto m = b.create("amp_03");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getModuleName(), "amp_03");
    EXPECT_EQ(m->getCategory(), 4);
    EXPECT_EQ(m->getStateSize(), 1716);
    EXPECT_EQ(m->getProcessChannels(), 1);
    EXPECT_EQ(m->getDefaultCabinet(), "Default 4x12.ewav");
    const std::vector<uint8_t> fresh = b.record(*m);
    EXPECT_EQ(firstDifference(fresh, factoryImage().bytes), -1);
    // A float comparison would take -0.0 and 0.0 as equal, so the sign is pinned down by its
    // bytes.
    EXPECT_EQ(std::vector<uint8_t>(fresh.begin() + 484, fresh.begin() + 488), (std::vector<uint8_t>{0, 0, 0, 0x80}));
    b.prepare(*m);
    EXPECT_EQ(b.record(*m), fresh);
    // Arbitrary bytes must come back unchanged: loading may not clean or clamp the stored record,
    // even where the words make no sense as settings.
    const std::vector<uint8_t> other = tolvikTest::garbage(1716, 11);
    ASSERT_EQ(b.load(*m, other), 1);
    EXPECT_EQ(b.record(*m), other);
}

TYPED_TEST(Amp03, LevelLawSwitchAndPresence)
{
    using T = typename TestFixture::T;
    auto& b = this->bench;
    auto m = b.create("amp_03");
    b.prepare(*m);
    auto& a = this->amp(m);
    EXPECT_NEAR(double(a.m_power.m_outputGain), std::exp(-42.5 / 8.656), 1e-8);
    EXPECT_NEAR(double(a.m_power.m_outputGain), 0.0073733, 1e-7);
    EXPECT_NEAR(double(a.m_drive), 0.4, 1e-7);
    EXPECT_TRUE(a.m_clean);
    // At 10 the exponent drops from -42.5 to -45, and exp(-45 / 8.656) gives 0.0055237. The one
    // knob moves the pots of both channels, although the clean channel is the one selected.
    b.setFloat(*m, amp_03Ids::kGain1, 10.0f);
    EXPECT_NEAR(double(a.m_power.m_outputGain), 0.0055237, 1e-7);
    EXPECT_EQ(a.m_cleanGainPot.m_mix, T(1));
    EXPECT_EQ(a.m_driveGainPot.m_mix, T(1));
    EXPECT_TRUE(b.setBool(*m, amp_03Ids::kCleanSwitch, false));
    EXPECT_FALSE(a.m_clean);
    EXPECT_FALSE(b.getBool(*m, amp_03Ids::kCleanSwitch));
    EXPECT_EQ(a.state().cleanSwitch, 0);

    // Presence lives in the tone stack's fourth word but never touches the stack.
    const qvxcTonestackParams stackBefore = a.m_toneStack.params;
    const T mixBefore = a.m_power.m_presence.m_mixDirect;
    // Written through kAmpPresence and read back through kPresence: both ids reach the same stored
    // word.
    b.setFloat(*m, qvxcGenericAmpIds::kAmpPresence, 7.0f);
    EXPECT_EQ(a.state().tonestack.control4, 7.0f);
    EXPECT_EQ(b.getFloat(*m, qvxcGenericAmpIds::kPresence), 7.0f);
    EXPECT_EQ(std::memcmp(&stackBefore, &a.m_toneStack.params, sizeof stackBefore), 0);
    EXPECT_NE(a.m_power.m_presence.m_mixDirect, mixBefore);

    // The record keeps the infinity as sent, while the tone stack and the getter both see the
    // replacement value 0.5.
    b.setFloat(*m, qvxcGenericAmpIds::kMid, std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isinf(a.state().tonestack.mid));
    EXPECT_EQ(a.m_toneStack.params.mid, 0.5f);
    EXPECT_EQ(b.getFloat(*m, qvxcGenericAmpIds::kMid), 0.5f);
    // Ids of other modules must be refused. The flag starts out true, so the check passes only if
    // the getter clears it.
    for (int32_t id : {amp_01Ids::kGain2, amp_01Ids::kGain3, feedbackPowerSectionIds::kAmpResonance}) {
        bool answered = true;
        EXPECT_FALSE(b.setFloat(*m, id, 1.0f)) << id;
        b.getFloat(*m, id, &answered);
        EXPECT_FALSE(answered) << id;
    }
}

TYPED_TEST(Amp03, FeedbackGainFromTheStages)
{
    using T = typename TestFixture::T;
    auto& b = this->bench;
    // Makes a fresh module for each amount and patches the amount into the record at byte 1404
    // before preparing, since the feedback gain is read after preparation.
    auto gainFor = [&](float amount) {
        auto m = b.create("amp_03");
        std::vector<uint8_t> r = b.record(*m);
        qvxPutLEFloat(&r[1404], amount);
        EXPECT_EQ(b.load(*m, r), 1);
        b.prepare(*m);
        auto& a = this->amp(m);
        const double g1 = double(a.m_power.m_positive.getGainFactor());
        const double g2 = double(a.m_power.m_negative.getGainFactor());
        const double g3 = double(a.m_power.m_output.getGainFactor());
        EXPECT_GT(g3 * (g1 + g2), 0.0);
        // The loop gain is 0.9 divided by the gain through the stages, g3 * (g1 + g2), then
        // doubled and scaled by the amount. The small absolute term keeps the tolerance above zero
        // when the amount is 0.
        EXPECT_NEAR(double(a.m_power.m_feedbackGain), double(T(0.9f)) / (g3 * (g1 + g2)) * 2 * amount,
                    1e-5 * std::fabs(double(a.m_power.m_feedbackGain)) + 1e-12);
        return a.m_power.m_feedbackGain;
    };
    const T one = gainFor(1.0f);
    EXPECT_GT(one, T(0));
    // The amount enters as a plain factor, so flipping its sign must flip the result exactly,
    // without a tolerance.
    EXPECT_EQ(gainFor(-1.0f), -one);
    EXPECT_EQ(gainFor(0.0f), T(0));
}

// The transformer's signal comes back one sample late: the first output
// sample an impulse reaches (the tube stages' filters delay it a little)
// cannot have heard the loop, the later ones do.
TYPED_TEST(Amp03, FeedbackActsOneSampleLate)
{
    // Byte 1404 is the feedback amount. The wrapper is needed because a fatal failure inside a
    // helper only leaves the helper, not the test.
    ASSERT_NO_FATAL_FAILURE(genericAmpTest::expectAmountHeardOneSampleLate(this->bench, "amp_03", 1404));
}

TYPED_TEST(Amp03, StatusIsTheSquaredSupplyLevelOfTheFirstChannel)
{
    auto& b = this->bench;
    auto m = b.create("amp_03");
    b.prepare(*m);
    auto& a = this->amp(m);
    // Silence is enough here: the supply level stays above zero without any signal, so the squared
    // value that follows is not a trivial match of zeros.
    b.render(*m, std::vector<double>(4096, 0.0), 256);
    const double level = double(a.m_power.m_supply.m_taps[0][0]);
    EXPECT_GT(level, 0.0);
    EXPECT_FLOAT_EQ(m->getStatusValue(), float(level * level));
    EXPECT_EQ(b.create("amp_05")->getStatusValue(), 0.0f);
}

// The supply, transformer and feedback loop sit in the board's own column (-1).
TYPED_TEST(Amp03, Board)
{
    // Each string ends in its board column after the @. Both LTP halves share column 6, so the
    // output stage follows at 7.
    const std::vector<std::string> expected = {
        "15:Input stage@0", "15:Triode@1", "15:Triode@2", "11:@3", "16:Tonestack@4", "11:@5",
        "15:LTP (Positive input)@6", "15:LTP (Negative input)@6", "15:Output stage@7", "14:Power supply@-1",
        "18:Output transformer@-1", "19:Feedback loop (NFB)@-1", "24:Signal input / output@8"};
    genericAmpTest::expectBoard(this->bench, "amp_03", expected);
}
