// amp_08: its stored record (defaults written over what a record held), the
// level law over the selected channel's gain, the channel switch and what
// the knobs address, the bright and deep switches, the feedback loop's gain
// and its one-sample delay, and its tweak board.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_01.h"
#include "CorvaneTrion/modules/amps/amp_08.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "tests/CorvaneTrion/modules/amps/genericAmpTestSupport.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;

namespace {

template <typename E>
class Amp08 : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Amp08() { bench.setRate(48000.0f); }
    amp_08<T, Q>& amp(typename Bench<T, Q>::Owned& m) { return *dynamic_cast<amp_08<T, Q>*>(m.get()); }
    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(Amp08, Engines);

// exp((level - 31 - 0.5 x the selected channel's gain) / 8.656).
double law(double level, double gain)
{
    return std::exp((level - 31.0 - 0.5 * gain) / 8.656);
}

// The factory record as the module's tables give it, over `fill` (see
// amp_09_test): the guitar stages are the bass stages with the words the
// table changes.
Image factoryImage(uint8_t fill)
{
    Image g(2116, fill);
    qvxcTubeParams t7025, t12at7, t6l6;
    qvxcTubeTypes::loadTubeType(4, &t7025);
    qvxcTubeTypes::loadTubeType(5, &t12at7);
    qvxcTubeTypes::loadTubeType(10, &t6l6);
    g.putRecord(12, t7025).putRecord(192, t7025).putRecord(372, t7025).putRecord(552, t7025);
    g.putRecord(1032, t12at7).putRecord(1212, t12at7).putRecord(1392, t6l6);
    // (block, offset in the block, value): VPP 40, clip limit 80, softness 84,
    // cathode R 88 and C 92, plate load 96, grid R 112, attenuation 116, class 56.
    struct Word { size_t block, at; float v; };
    const Word words[] = {
        {12, 40, 375}, {12, 80, 1}, {12, 84, 1}, {12, 88, 1.5f}, {12, 92, 5}, {12, 96, 100}, {12, 112, 68},
        {12, 116, -0.0f},
        {192, 40, 375}, {192, 80, 1}, {192, 84, 1}, {192, 88, 1.04f}, {192, 92, 5}, {192, 96, 100},
        {192, 112, 34}, {192, 116, 0},
        {372, 40, 375}, {372, 80, 1}, {372, 84, 1}, {372, 88, 1.5f}, {372, 92, 25}, {372, 96, 100},
        {372, 112, 68}, {372, 116, -0.0f},
        {552, 40, 375}, {552, 80, 1}, {552, 84, 1}, {552, 88, 1.04f}, {552, 92, 5}, {552, 96, 100},
        {552, 112, 34}, {552, 116, 0},
        {1032, 40, 430}, {1032, 96, 47}, {1032, 84, 1}, {1032, 116, 0}, {1032, 88, 0.9f}, {1032, 112, 1},
        {1212, 40, 430}, {1212, 96, 47}, {1212, 84, 1}, {1212, 116, 0}, {1212, 88, 0.9f}, {1212, 112, 1},
        {1392, 40, 470}, {1392, 56, 0.67f}};
    for (const Word& w : words)
        g.putFloat(w.block + w.at, w.v);
    for (size_t block : {12, 192, 372, 552, 1392})
        g.putInt(block + 28, 5);
    g.putInt(1032 + 124, 2006).putInt(1212 + 124, 2006).putInt(1392 + 60, 2);
    g.putInt(0, 2006).putFloat(4, 5).putFloat(8, 5).putFloat(732, 10);
    g.putFloat(736, 5).putFloat(740, 4).putFloat(744, 7).putFloat(748, 0).putInt(752, 1);
    g.putFloat(884, 5).putFloat(888, 5).putFloat(892, 5).putFloat(896, 0).putInt(900, 7);
    g.putFloat(1572, 0);
    g.putInt(1576, 5).putFloat(1580, 10).putFloat(1584, 12000).putFloat(1588, 0.05f).putFloat(1592, -1);
    g.putFloat(1596, 0.0003f);
    qvxcPowerSupplyParams supply;
    std::memset(&supply, 0, sizeof supply);
    qvxcPowerSupply<float, 0>::loadTemplate(1, &supply);
    std::memcpy(g.bytes.data() + 1652, &supply, 28);
    g.putInt(1732, 0).putInt(1736, 2006).putFloat(1740, 1);
    qvxcSignalIOParams io;
    std::memset(&io, fill, sizeof io);   // the loader writes the words it owns
    qvxcSignalIO<float, 0>::loadDefaults(&io);
    g.putRecord(1744, io).putFloat(1744, 1.0f);
    return g;
}

}  // namespace

TYPED_TEST(Amp08, IdentityAndFactoryRecord)
{
    auto& b = this->bench;
    auto m = b.create("amp_08");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getModuleName(), "amp_08");
    EXPECT_EQ(m->getCategory(), 4);
    EXPECT_EQ(m->getStateSize(), 2116);
    EXPECT_EQ(m->getProcessChannels(), 1);
    EXPECT_EQ(m->getDefaultCabinet(), "Vintage 4x12.ewav");
    const std::vector<uint8_t> fresh = b.record(*m);
    EXPECT_EQ(firstDifference(fresh, factoryImage(0).bytes), -1);
    // The two input stages' attenuation is a negative zero.
    const std::vector<uint8_t> negativeZero = {0x00, 0x00, 0x00, 0x80};
    EXPECT_EQ(std::vector<uint8_t>(fresh.begin() + 128, fresh.begin() + 132), negativeZero);
    EXPECT_EQ(std::vector<uint8_t>(fresh.begin() + 488, fresh.begin() + 492), negativeZero);

    ASSERT_EQ(b.load(*m, std::vector<uint8_t>(2116, 0xA5)), 1);
    EXPECT_EQ(m->OnSetPreset(nullptr, 0), 1);
    EXPECT_EQ(firstDifference(b.record(*m), factoryImage(0xA5).bytes), -1);

    // Prepare writes the supply's factor (1 - 0.1 / 2) into the channel and
    // pair records; the output stage keeps its own.
    ASSERT_EQ(b.load(*m, factoryImage(0).bytes), 1);
    b.prepare(*m);
    Image prepared = factoryImage(0);
    for (size_t block : {12, 192, 372, 552, 1032, 1212})
        prepared.putFloat(block + 36, 0.95f);
    EXPECT_EQ(firstDifference(b.record(*m), prepared.bytes), -1);
    EXPECT_NE(prepared.floatAt(1392 + 36), 0.95f);

    const std::vector<uint8_t> other = tolvikTest::garbage(2116, 8);
    ASSERT_EQ(b.load(*m, other), 1);
    EXPECT_EQ(b.record(*m), other);
}

TEST(Amp08Engines, AFloatRecordLoadsIntoTheDoubleModule)
{
    Bench<float, 0> fb;
    Bench<double, 1> db;
    auto f = fb.create("amp_08");
    fb.setBool(*f, amp_08Ids::kChannelSwitch, false);
    fb.setFloat(*f, amp_08Ids::kGain1, 7.5f);
    fb.setBool(*f, amp_08Ids::kDeepSwitch, true);
    auto d = db.create("amp_08");
    ASSERT_EQ(db.load(*d, fb.record(*f)), 1);
    EXPECT_EQ(db.record(*d), fb.record(*f));
    db.prepare(*d);
    EXPECT_FALSE(db.getBool(*d, amp_08Ids::kChannelSwitch));
    EXPECT_EQ(db.getFloat(*d, amp_08Ids::kGain1), 7.5f);
    EXPECT_TRUE(db.getBool(*d, amp_08Ids::kDeepSwitch));
}

TYPED_TEST(Amp08, LevelLawAndDrive)
{
    using T = typename TestFixture::T;
    auto& b = this->bench;
    auto m = b.create("amp_08");
    auto& a = this->amp(m);
    // The runtime values follow the record from construction on.
    EXPECT_TRUE(a.m_bGuitarChannel);
    EXPECT_TRUE(a.m_bBright);
    EXPECT_NEAR(double(a.m_fDrive), 1.0, 1e-7);
    EXPECT_NEAR(double(a.m_power.m_outputGain), law(0, 5), 1e-8);
    b.prepare(*m);
    EXPECT_NEAR(double(a.m_power.m_outputGain), law(0, 5), 1e-8);
    EXPECT_NEAR(double(a.m_power.m_outputGain), 0.020855, 1e-6);
    b.setFloat(*m, amp_08Ids::kGain1, 0.0f);
    b.setFloat(*m, qvxcGenericAmpIds::kOutputAdjust, 31.0f);
    EXPECT_NEAR(double(a.m_power.m_outputGain), 1.0, 1e-6);
    b.setFloat(*m, qvxcGenericAmpIds::kOutputLevel, 0.0f);
    b.setFloat(*m, amp_08Ids::kGain1, 10.0f);
    EXPECT_NEAR(double(a.m_power.m_outputGain), law(0, 10), 1e-8);
    EXPECT_NEAR(double(a.m_power.m_outputGain), 0.015624, 1e-6);
    b.setFloat(*m, amp_08Ids::kDrive, 4.0f);
    EXPECT_NEAR(double(a.m_fDrive), 0.4, 1e-7);
    EXPECT_EQ(b.getFloat(*m, amp_08Ids::kDrive), 4.0f);
    b.setFloat(*m, qvxcGenericAmpIds::kOutputAdjust, -3.4028235e38f);
    EXPECT_EQ(a.m_power.m_outputGain, T(0));
}

TYPED_TEST(Amp08, ChannelSwitchAndTheKnobsItAddresses)
{
    using T = typename TestFixture::T;
    auto& b = this->bench;
    auto m = b.create("amp_08");
    b.prepare(*m);
    auto& a = this->amp(m);
    EXPECT_TRUE(b.getBool(*m, amp_08Ids::kChannelSwitch));
    EXPECT_TRUE(b.setFloat(*m, qvxcGenericAmpIds::kMid, 3.0f));
    EXPECT_EQ(a.state().tonestackGuitar.mid, 3.0f);
    EXPECT_EQ(a.m_tonestackGuitar.params.mid, 3.0f);
    EXPECT_EQ(b.getFloat(*m, qvxcGenericAmpIds::kMid), 3.0f);

    // The switch leaves the output gain as it was; the next level, drive or
    // gain change brings in the bass channel's gain.
    b.setFloat(*m, amp_08Ids::kGain1, 10.0f);
    const T guitarLevel = a.m_power.m_outputGain;
    EXPECT_TRUE(b.setBool(*m, amp_08Ids::kChannelSwitch, false));
    EXPECT_EQ(a.state().channelSwitch, 0);
    EXPECT_FALSE(b.getBool(*m, amp_08Ids::kChannelSwitch));
    EXPECT_EQ(b.getFloat(*m, qvxcGenericAmpIds::kMid), 5.0f);
    EXPECT_EQ(b.getFloat(*m, qvxcGenericAmpIds::kAmpMid), 5.0f);
    EXPECT_EQ(a.m_power.m_outputGain, guitarLevel);
    b.setFloat(*m, qvxcGenericAmpIds::kOutputAdjust, 0.0f);
    EXPECT_NEAR(double(a.m_power.m_outputGain), law(0, 5), 1e-8);

    // The bass channel's gain: stored as sent, the pot at 0.1 x the sanitised value.
    b.setFloat(*m, amp_08Ids::kGain1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(a.state().gainBass));
    EXPECT_EQ(a.state().gainGuitar, 10.0f);
    EXPECT_EQ(b.getFloat(*m, amp_08Ids::kGain1), 0.5f);
    EXPECT_NEAR(double(a.m_splitBass.m_mix), std::pow(0.1, 2.0 * (1.0 - 0.05)), 1e-6);

    EXPECT_TRUE(b.setBool(*m, amp_08Ids::kDeepSwitch, true));
    EXPECT_EQ(a.state().deepSwitch, 2006);
    EXPECT_TRUE(a.m_tonestackBass.alternateCircuit);
    EXPECT_TRUE(b.getBool(*m, amp_08Ids::kDeepSwitch));
    EXPECT_TRUE(b.setBool(*m, amp_08Ids::kBrightSwitch, false));
    EXPECT_EQ(a.state().brightSwitch, 0);
    EXPECT_FALSE(a.m_bBright);
    // The one past the channel switch, a neighbour's and the presence none of its channels has.
    for (int32_t id : {amp_08Ids::kChannelSwitch + 1, amp_01Ids::kGain2, qvxcGenericAmpIds::kPresence}) {
        bool answered = true;
        EXPECT_FALSE(b.setFloat(*m, id, 1.0f)) << id;
        b.getFloat(*m, id, &answered);
        EXPECT_FALSE(answered) << id;
    }
}

// A program stored on the bass channel plays at the bass channel's level
// after its prepare, whatever channel the module held before.
TYPED_TEST(Amp08, PrepareTakesTheLevelOfTheStoredChannel)
{
    auto& b = this->bench;
    auto m = b.create("amp_08");
    auto& a = this->amp(m);
    std::vector<uint8_t> r = b.record(*m);
    qvxPutLEInt32(&r[0], 0);
    qvxPutLEFloat(&r[4], 10.0f);
    qvxPutLEFloat(&r[8], 0.0f);
    ASSERT_EQ(b.load(*m, r), 1);
    b.prepare(*m);
    EXPECT_FALSE(a.m_bGuitarChannel);
    EXPECT_NEAR(double(a.m_power.m_outputGain), law(0, 10), 1e-8);
}

// The guitar channel's bright capacitor is switched; the bass channel's is
// always in.
TYPED_TEST(Amp08, BrightSwitch)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    const std::vector<double> x = tolvikTest::pluck(size_t(rate * 0.05), rate);
    auto run = [&](bool guitar, bool bright) {
        auto m = b.create("amp_08");
        b.prepare(*m);
        b.setBool(*m, amp_08Ids::kChannelSwitch, guitar);
        b.setBool(*m, amp_08Ids::kBrightSwitch, bright);
        return b.render(*m, x, 256);
    };
    EXPECT_NE(run(true, true), run(true, false));
    EXPECT_EQ(run(false, true), run(false, false));
}

// 0.45 / (output stage gain x positive pair gain) x the coefficient; with
// both stages normalised the product is 1.
TYPED_TEST(Amp08, FeedbackGainAndItsDelay)
{
    using T = typename TestFixture::T;
    auto& b = this->bench;
    for (float coefficient : {1.0f, -2.0f, 0.0f}) {
        auto m = b.create("amp_08");
        std::vector<uint8_t> r = b.record(*m);
        qvxPutLEInt32(&r[1392 + 144], 2006);
        qvxPutLEInt32(&r[1032 + 144], 2006);
        qvxPutLEFloat(&r[1740], coefficient);
        ASSERT_EQ(b.load(*m, r), 1);
        b.prepare(*m);
        EXPECT_EQ(this->amp(m).m_power.m_feedbackGain, T(0.45f) * T(coefficient)) << coefficient;
    }
    ASSERT_NO_FATAL_FAILURE(genericAmpTest::expectAmountHeardOneSampleLate(b, "amp_08", 1740));
}

TYPED_TEST(Amp08, Board)
{
    const std::vector<std::string> expected = {
        "15:Input stage (Bass Channel)@0", "15:Input stage (Guitar Channel)@0", "16:Tonestack (Bass Channel)@1",
        "16:Tonestack (Guitar Channel)@1", "15:Triode@2", "15:Triode@2", "11:@3", "15:LTP (Positive input)@4",
        "15:LTP (Negative input)@4", "15:Output stage@5", "14:Power supply@-1", "18:Output transformer@-1",
        "19:Feedback loop (NFB)@-1", "24:Signal input / output@6"};
    genericAmpTest::expectBoard(this->bench, "amp_08", expected);
}
