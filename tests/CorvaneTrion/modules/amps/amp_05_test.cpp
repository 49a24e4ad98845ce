// amp_05: its stored record, the level law, the drive's low shelf, and its
// tweak board.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_01.h"
#include "CorvaneTrion/modules/amps/amp_03.h"
#include "CorvaneTrion/modules/amps/amp_05.h"
#include "CorvaneTrion/modules/poweramps/feedbackPowerSection.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "tests/CorvaneTrion/modules/amps/genericAmpTestSupport.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;

namespace {

// Typed over the same engine list as the other amps, so each expectation must hold for every
// sample type and setting in it.
template <typename E>
class Amp05 : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Amp05() { bench.setRate(48000.0f); }
    // Needs a handle created as "amp_05" on this bench, because the cast result is used without a
    // check.
    amp_05<T, Q>& amp(typename Bench<T, Q>::Owned& m) { return *dynamic_cast<amp_05<T, Q>*>(m.get()); }
    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(Amp05, Engines);

// Tube record offsets of the words the module's table rewrites.
enum : size_t { kCharacter = 28, kFactor = 36, kVolt = 40, kSchematic = 60, kTreble = 76, kLimit = 80,
                kSoft = 84, kRk = 88, kCk = 92, kRp = 96, kRg = 112, kAtt = 116, kUnbypassed = 124 };

// Writes out the 1884-byte factory record independently of the module. Each tube is loaded as a
// complete type first and then gets its own words, so reversing that order would wipe the changes.
Image factoryImage()
{
    Image g(1884);
    g.putFloat(0, 5.0f).putFloat(724, 4.0f).putFloat(1572, 0.0f);
    qvxcTubeParams triode{}, pentode{};
    qvxcTubeTypes::loadTubeType(1, &triode);
    qvxcTubeTypes::loadTubeType(8, &pentode);
    // A negative rg or ck marks a word that keeps the value from the tube type. Softness has no
    // such mark and is written even when it is 0.
    struct Preamp { size_t at; float volt, att, soft, rg, ck; };
    for (const Preamp& p : {Preamp{4, 310, -6, 0, -1, 0.5f}, Preamp{184, 290, -14, 1, 220, 0.3f},
                            Preamp{364, 283, -20, 1, 20, 0.5f}, Preamp{544, 283, -12, 1, 20, -1}}) {
        g.putRecord(p.at, triode).putInt(p.at + kCharacter, 5).putFloat(p.at + kFactor, 0.75f);
        g.putFloat(p.at + kVolt, p.volt).putFloat(p.at + kAtt, p.att).putFloat(p.at + kLimit, 1.0f);
        g.putFloat(p.at + kSoft, p.soft);
        // The first preamp tube has rg -1 and skips this write; the second puts 220 at 184 + 112 =
        // 296.
        if (p.rg > 0)
            g.putFloat(p.at + kRg, p.rg);
        if (p.ck > 0)
            g.putFloat(p.at + kCk, p.ck);
    }
    g.putFloat(364 + kTreble, 2.0f).putInt(364 + kUnbypassed, 2006);
    // These two records differ only in the kRp word, 100 against 82. Here the 0 for kCk is a real
    // value to be stored, not a sign to skip it.
    for (auto [at, rp] : {std::pair{size_t(876), 100.0f}, std::pair{size_t(1056), 82.0f}}) {
        g.putRecord(at, triode).putFloat(at + kFactor, 0.75f).putFloat(at + kVolt, 380).putFloat(at + kRp, rp);
        g.putFloat(at + kSoft, 1).putFloat(at + kAtt, 0).putFloat(at + kRk, 1).putFloat(at + kCk, 0);
        g.putFloat(at + kRg, 27).putInt(at + kUnbypassed, 2006);
    }
    g.putRecord(1236, pentode).putFloat(1236 + kFactor, 0.75f).putInt(1236 + kSchematic, 2);
    g.putInt(1236 + kCharacter, 5);
    // The word at 740 is passed over and stays at zero.
    g.putFloat(728, 5).putFloat(732, 5).putFloat(736, 5).putInt(744, 1);
    g.putInt(1416, 2).putFloat(1424, 0.01f).putFloat(1428, 0.0002f).putFloat(1432, 15).putInt(1436, 2006);
    g.putFloat(1440, 0.1f);
    g.putInt(1496, 5).putFloat(1500, 10).putFloat(1504, 12000).putFloat(1508, 0.05f).putFloat(1512, -1);
    g.putFloat(1516, 0.0003f);
    qvxcSignalIOParams io{};
    qvxcSignalIO<float, 0>::loadDefaults(&io);
    // The 1.0 replaces the first word of the defaults just copied in, so it comes second.
    g.putRecord(1576, io).putFloat(1576, 1.0f);
    return g;
}

}  // namespace

TYPED_TEST(Amp05, IdentityAndFactoryRecord)
{
    auto& b = this->bench;
    auto m = b.create("amp_05");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getModuleName(), "amp_05");
    EXPECT_EQ(m->getCategory(), 4);
    EXPECT_EQ(m->getStateSize(), 1884);
    EXPECT_EQ(m->getProcessChannels(), 1);
    EXPECT_EQ(m->getDefaultCabinet(), "Default 4x12.ewav");
    const std::vector<uint8_t> fresh = b.record(*m);
    EXPECT_EQ(firstDifference(fresh, factoryImage().bytes), -1);
    // Preparation may compute working values but must leave the stored record byte for byte as it
    // was.
    b.prepare(*m);
    EXPECT_EQ(b.record(*m), fresh);
    // Loading keeps arbitrary contents as they are, including words that would make no sense as
    // knob settings.
    const std::vector<uint8_t> other = tolvikTest::garbage(1884, 9);
    ASSERT_EQ(b.load(*m, other), 1);
    EXPECT_EQ(b.record(*m), other);
}

TYPED_TEST(Amp05, LevelLawAndDriveShelf)
{
    using T = typename TestFixture::T;
    auto& b = this->bench;
    auto m = b.create("amp_05");
    b.prepare(*m);
    auto& a = this->amp(m);
    // The factory settings add up to an exponent of -38.5, which gives about 0.0117. The gain knob
    // at 10 lowers it to -41, and an output adjustment of 3 then brings it back up to -38.
    EXPECT_NEAR(double(a.m_power.m_outputGain), std::exp(-38.5 / 8.656), 1e-8);
    EXPECT_NEAR(double(a.m_power.m_outputGain), 0.011705, 1e-6);
    EXPECT_NEAR(double(a.m_powerDrive), 0.4, 1e-7);
    // The shelf gain is 12 less half the drive knob, so the 0.4 above, a knob at 4, goes with 12 -
    // 2 = 10.
    EXPECT_EQ(a.m_lowShelf.m_bandGainDb, T(10));
    b.setFloat(*m, amp_05Ids::kGain1, 10.0f);
    EXPECT_NEAR(double(a.m_power.m_outputGain), std::exp(-41.0 / 8.656), 1e-8);
    b.setFloat(*m, qvxcGenericAmpIds::kOutputAdjust, 3.0f);
    EXPECT_NEAR(double(a.m_power.m_outputGain), std::exp(-38.0 / 8.656), 1e-8);
    // The ends of the knob give 12 - 0 = 12 and 12 - 5 = 7. Halves of small whole numbers are
    // exact in floating point, hence the plain equality.
    for (auto [drive, shelf] : {std::pair{0.0f, 12.0}, std::pair{10.0f, 7.0}}) {
        b.setFloat(*m, amp_05Ids::kDrive, drive);
        EXPECT_EQ(double(a.m_lowShelf.m_bandGainDb), shelf) << drive;
    }
    // An extremely low level has to end in a gain of exactly zero, with the exponential
    // underflowing cleanly.
    b.setFloat(*m, qvxcGenericAmpIds::kOutputLevel, -3.4028235e38f);
    EXPECT_EQ(a.m_power.m_outputGain, T(0));
}

TYPED_TEST(Amp05, ParametersKeepWhatWasSentAndFeedItSanitised)
{
    auto& b = this->bench;
    auto m = b.create("amp_05");
    b.prepare(*m);
    // Each id is first given an ordinary value, which must read back exactly, and then infinity,
    // which must read back as 0.5.
    for (int32_t id : {qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kTreble,
                       qvxcGenericAmpIds::kAmpBass, qvxcGenericAmpIds::kAmpMid, qvxcGenericAmpIds::kAmpTreble,
                       amp_05Ids::kDrive, qvxcGenericAmpIds::kOutputLevel, qvxcGenericAmpIds::kOutputAdjust,
                       amp_05Ids::kGain1}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(b.setFloat(*m, id, 7.25f));
        EXPECT_EQ(b.getFloat(*m, id), 7.25f);
        EXPECT_TRUE(b.setFloat(*m, id, std::numeric_limits<float>::infinity()));
        EXPECT_EQ(b.getFloat(*m, id), 0.5f);
    }
    // Set through the plain bass id and read through the amp one: both names lead to the same
    // setting.
    b.setFloat(*m, qvxcGenericAmpIds::kBass, 2.0f);
    EXPECT_EQ(b.getFloat(*m, qvxcGenericAmpIds::kAmpBass), 2.0f);
    const std::vector<uint8_t> before = b.record(*m);
    // This amp has no clean switch, second gain, presence or resonance, so these ids must be
    // refused for writing and reading alike.
    for (int32_t id : {amp_03Ids::kCleanSwitch, amp_01Ids::kGain2, qvxcGenericAmpIds::kPresence,
                       feedbackPowerSectionIds::kAmpResonance}) {
        bool answered = true;
        EXPECT_FALSE(b.setFloat(*m, id, 3.0f)) << id;
        b.getFloat(*m, id, &answered);
        EXPECT_FALSE(answered) << id;
    }
    // Refused writes must not have changed a single stored byte.
    EXPECT_EQ(b.record(*m), before);
}

// The supply and the transformer sit in the board's own column (-1).
TYPED_TEST(Amp05, Board)
{
    // The input stage and three triodes take columns 0 to 3, which moves the tone stack to 5. The
    // LTP halves sit side by side in 7.
    const std::vector<std::string> expected = {
        "15:Input stage@0", "15:Triode@1", "15:Triode@2", "15:Triode@3", "11:@4", "16:Tonestack@5", "11:@6",
        "15:LTP (Positive input)@7", "15:LTP (Negative input)@7", "15:Output stage@8", "14:Power supply@-1",
        "18:Output transformer@-1", "24:Signal input / output@9"};
    genericAmpTest::expectBoard(this->bench, "amp_05", expected);
}
