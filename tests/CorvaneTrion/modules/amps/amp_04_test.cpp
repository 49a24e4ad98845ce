// amp_04: its stored record, the level law of its two channels, the knobs,
// what preparation writes back, and its tweak board.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_01.h"
#include "CorvaneTrion/modules/amps/amp_04.h"
#include "CorvaneTrion/modules/poweramps/feedbackPowerSection.h"
#include "CorvaneTrion/modules/preamps/pre_01.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "tests/CorvaneTrion/modules/amps/genericAmpTestSupport.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;

namespace {

// Same arrangement as the other amp fixtures: the typed suite repeats each test per engine, and
// the rate is set before a module exists.
template <typename E>
class Amp04 : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Amp04() { bench.setRate(48000.0f); }
    // Valid only for a handle created as "amp_04" on this bench; it opens the members that the
    // level and parameter tests read directly.
    amp_04<T, Q>& amp(typename Bench<T, Q>::Owned& m) { return *dynamic_cast<amp_04<T, Q>*>(m.get()); }
    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(Amp04, Engines);

// Hand-built copy of the 1532-byte factory record, the reference for the byte comparison. Bytes
// that are not written here have to be zero, which the identity test also checks on the module's
// own record.
Image factoryImage()
{
    Image g(1532);
    g.putFloat(0, 5.0f);
    // The triode records lie 180 bytes apart. The next slot, 548 to 727, is left empty, and the
    // pentode follows at 728.
    const size_t triodes[] = {8, 188, 368};
    const float softness[] = {0, 1, 1}, attenuation[] = {-10, -14, -11};
    for (int k = 0; k < 3; ++k) {
        qvxcTubeParams t{};
        qvxcTubeTypes::loadTubeType(4, &t);
        g.putRecord(triodes[k], t).putFloat(triodes[k] + 36, 0.85f).putFloat(triodes[k] + 40, 410.0f);
        // Zero in the softness table means "leave the word as the tube type loaded it". The second
        // triode, for instance, gets 1 at 188 + 84 = 272, while the first is not touched.
        if (softness[k] != 0)
            g.putFloat(triodes[k] + 84, softness[k]);
        g.putFloat(triodes[k] + 116, attenuation[k]);
    }
    qvxcTubeParams pentode{};
    qvxcTubeTypes::loadTubeType(8, &pentode);
    g.putRecord(728, pentode).putFloat(728 + 36, 0.85f).putInt(728 + 60, 3).putFloat(728 + 96, 4.0f);
    g.putFloat(908, 5).putFloat(912, 5).putFloat(916, 5).putFloat(920, 0).putInt(924, 1);
    g.putFloat(1056, 4.0f);
    g.putInt(1060, 1).putFloat(1068, 0.025f).putFloat(1072, 0.0002f).putFloat(1076, 15).putInt(1080, 2006);
    g.putFloat(1084, 0.1f);
    g.putInt(1140, 3).putFloat(1144, 10).putFloat(1148, 12000).putFloat(1152, 0.05f).putFloat(1156, -1);
    g.putFloat(1160, 0.0003f);
    g.putInt(1216, 2006).putFloat(1220, 0.0f);
    qvxcSignalIOParams io{};
    qvxcSignalIO<float, 0>::loadDefaults(&io);
    // The first word of the defaults is replaced by 1.0, so these two writes cannot change places.
    g.putRecord(1224, io).putFloat(1224, 1.0f);
    return g;
}

// Both ends are included, so {4, 7} covers the four bytes of one word.
bool zeroBetween(const std::vector<uint8_t>& r, size_t from, size_t to)
{
    for (size_t k = from; k <= to; ++k)
        if (r[k] != 0)
            return false;
    return true;
}

}  // namespace

TYPED_TEST(Amp04, IdentityAndFactoryRecord)
{
    auto& b = this->bench;
    auto m = b.create("amp_04");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getModuleName(), "amp_04");
    EXPECT_EQ(m->getCategory(), 4);
    EXPECT_EQ(m->getStateSize(), 1532);
    EXPECT_EQ(m->getProcessChannels(), 1);
    // Compared with amp_01's answer rather than a fixed name, so the two amps must share whatever
    // default is in use.
    EXPECT_EQ(m->getDefaultCabinet(), b.create("amp_01")->getDefaultCabinet());
    const std::vector<uint8_t> fresh = b.record(*m);
    EXPECT_EQ(firstDifference(fresh, factoryImage().bytes), -1);
    // The gaps are checked directly on the module's record as well, so the zeros do not depend on
    // how the reference image fills its unwritten bytes.
    for (auto [from, to] : {std::pair{4, 7}, {548, 727}, {1088, 1139}, {1164, 1215}, {1468, 1531}})
        EXPECT_TRUE(zeroBetween(fresh, size_t(from), size_t(to))) << from;

    // Preparation writes back only what the setters store: the same values.
    b.prepare(*m);
    EXPECT_EQ(b.record(*m), fresh);
    // Any byte pattern must survive a load and be read back as it was, so odd values may not be
    // corrected in the record itself.
    const std::vector<uint8_t> other = tolvikTest::garbage(1532, 5);
    ASSERT_EQ(b.load(*m, other), 1);
    EXPECT_EQ(b.record(*m), other);
}

TYPED_TEST(Amp04, LevelLawOfBothChannels)
{
    using T = typename TestFixture::T;
    auto& b = this->bench;
    auto m = b.create("amp_04");
    b.prepare(*m);
    auto& a = this->amp(m);
    // The clean channel starts at an exponent of -22.5, about 0.0743. Switching to drive below
    // lowers it by 12 to -34.5, about 0.0186, a quarter of that.
    EXPECT_NEAR(double(a.m_outputGain), std::exp(-22.5 / 8.656), 1e-7);
    EXPECT_NEAR(double(a.m_outputGain), 0.074322, 1e-6);
    EXPECT_TRUE(b.setBool(*m, amp_04Ids::kCleanSwitch, false));
    EXPECT_FALSE(b.getBool(*m, amp_04Ids::kCleanSwitch));
    EXPECT_EQ(a.state().cleanSwitch, 0);
    EXPECT_NEAR(double(a.m_outputGain), std::exp(-34.5 / 8.656), 1e-7);
    EXPECT_NEAR(double(a.m_outputGain), 0.018580, 1e-6);
    // Back to the clean channel, because the steps that follow count from its -22.5.
    EXPECT_TRUE(b.setBool(*m, amp_04Ids::kCleanSwitch, true));
    EXPECT_TRUE(b.getBool(*m, amp_04Ids::kCleanSwitch));
    // An adjustment of 22.5 cancels the -22.5, and exp(0) is exactly 1, so no tolerance is needed.
    // The gain knob at 10 then takes off 2.5, which shows that the contributions add up in the
    // exponent.
    b.setFloat(*m, qvxcGenericAmpIds::kOutputAdjust, 22.5f);
    EXPECT_EQ(a.m_outputGain, T(1));
    b.setFloat(*m, amp_04Ids::kGain1, 10.0f);
    EXPECT_NEAR(double(a.m_outputGain), std::exp(-2.5 / 8.656), 1e-7);
    EXPECT_EQ(a.m_gainPot.m_mix, T(1));
    // The knob is divided by 10, so 4 becomes 0.4 and 0 gives exactly 0.
    b.setFloat(*m, amp_04Ids::kDrive, 4.0f);
    EXPECT_NEAR(double(a.m_powerDrive), 0.4, 1e-7);
    b.setFloat(*m, amp_04Ids::kDrive, 0.0f);
    EXPECT_EQ(a.m_powerDrive, T(0));
    // The lowest finite float drives the exponential down to exactly zero; the gain must not turn
    // into a NaN or an infinity.
    b.setFloat(*m, qvxcGenericAmpIds::kOutputLevel, -3.4028235e38f);
    EXPECT_EQ(a.m_outputGain, T(0));
}

TYPED_TEST(Amp04, ParametersKeepWhatWasSentAndFeedItSanitised)
{
    auto& b = this->bench;
    auto m = b.create("amp_04");
    b.prepare(*m);
    const float inf = std::numeric_limits<float>::infinity();
    for (int32_t id : {qvxcGenericAmpIds::kBass, qvxcGenericAmpIds::kMid, qvxcGenericAmpIds::kTreble,
                       qvxcGenericAmpIds::kAmpBass, qvxcGenericAmpIds::kAmpMid, qvxcGenericAmpIds::kAmpTreble,
                       amp_04Ids::kDrive, qvxcGenericAmpIds::kOutputLevel, qvxcGenericAmpIds::kOutputAdjust,
                       amp_04Ids::kGain1}) {
        SCOPED_TRACE(id);
        // 7.25 has an exact binary form, so it can be compared without a tolerance. Infinity then
        // has to read back as 0.5, and the smallest denormal as 0.
        EXPECT_TRUE(b.setFloat(*m, id, 7.25f));
        EXPECT_EQ(b.getFloat(*m, id), 7.25f);
        EXPECT_TRUE(b.setFloat(*m, id, inf));
        EXPECT_EQ(b.getFloat(*m, id), 0.5f);
        EXPECT_TRUE(b.setFloat(*m, id, std::numeric_limits<float>::denorm_min()));
        EXPECT_EQ(b.getFloat(*m, id), 0.0f);
    }
    // The amp-named bass id writes the bass word of the tone stack in the record.
    b.setFloat(*m, qvxcGenericAmpIds::kAmpBass, 2.0f);
    EXPECT_EQ(this->amp(m).state().tonestack.bass, 2.0f);
    // Taken before the refused ids are sent, so the final comparison shows that a refused write
    // leaves no trace in the stored bytes.
    const std::vector<uint8_t> before = b.record(*m);
    for (int32_t id : {pre_01Ids::kGain, qvxcGenericAmpIds::kPresence, qvxcGenericAmpIds::kAmpPresence,
                       qvxcGenericPreampIds::kPreampOutputLevel, feedbackPowerSectionIds::kAmpResonance,
                       amp_01Ids::kGain2}) {
        // Starts out true so that the getter has to clear it for an id it does not know.
        bool answered = true;
        EXPECT_FALSE(b.setFloat(*m, id, 3.0f)) << id;
        b.getFloat(*m, id, &answered);
        EXPECT_FALSE(answered) << id;
    }
    EXPECT_EQ(b.record(*m), before);
}

// The drive channel scales by the pot ratio alone: its bright capacitor
// does nothing there, while in the clean channel it passes treble whatever
// the ratio.
TYPED_TEST(Amp04, TheBrightCapacitorActsOnlyInTheCleanChannel)
{
    auto& b = this->bench;
    const double rate = b.internalRate();
    // The input is 0.05 s long at the internal rate. After 64 silent samples it changes sign on
    // every sample, between -0.05 and 0.05, which is the highest frequency a sampled signal can
    // hold and so the treble a bright capacitor would pass.
    std::vector<double> hiss(size_t(rate * 0.05));
    for (size_t k = 0; k < hiss.size(); ++k)
        hiss[k] = 0.05 * ((k % 2) ? 1.0 : -1.0) * (k < 64 ? 0.0 : 1.0);
    // Returns the summed squares of a render from a new module, so no filter state is left from an
    // earlier setting. All renders have the same length, so the sums compare directly.
    auto level = [&](bool clean, float gain) {
        auto m = b.create("amp_04");
        b.setBool(*m, amp_04Ids::kCleanSwitch, clean);
        b.setFloat(*m, amp_04Ids::kGain1, gain);
        b.setFloat(*m, qvxcGenericAmpIds::kOutputAdjust, 0.0f);
        b.prepare(*m);
        double sum = 0;
        for (double v : b.render(*m, hiss, 256))
            sum += v * v;
        return sum;
    };
    // Gain 0 leaves the divider at 0.1^2 of the taper: the clean channel's
    // bright path still passes the treble, the drive channel much less.
    EXPECT_GT(level(true, 0.0f) / level(true, 10.0f), 1e-3);
    // Each ratio stays within one channel, so the fixed level difference between the channels
    // cancels and what remains is how far gain 0 falls below gain 10.
    EXPECT_LT(level(false, 0.0f) / level(false, 10.0f), level(true, 0.0f) / level(true, 10.0f));
}

// The supply and the transformer sit in the board's own column (-1).
TYPED_TEST(Amp04, Board)
{
    // One output stage without LTP halves, so the main chain ends at column 7.
    const std::vector<std::string> expected = {"15:Input stage@0", "15:Triode@1",          "15:Triode@2",
                                               "11:@3",            "16:Tonestack@4",       "11:@5",
                                               "15:Output stage@6", "14:Power supply@-1", "18:Output transformer@-1",
                                               "24:Signal input / output@7"};
    genericAmpTest::expectBoard(this->bench, "amp_04", expected);
}
