// amp_07: its stored record, the five mode switches as radio buttons and the
// channel the knobs address, the level law, the Red presence shelf against
// its closed form, the start ramp, the feedback loop one sample late, and
// its tweak board.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_01.h"
#include "CorvaneTrion/modules/amps/amp_03.h"
#include "CorvaneTrion/modules/amps/amp_06.h"
#include "CorvaneTrion/modules/amps/amp_07.h"
#include "dsp/circuit/qvxcTubeTypes.h"
#include "tests/CorvaneTrion/modules/amps/genericAmpTestSupport.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;

namespace {

// The suite runs once per engine type with a new bench at 48 kHz for each test. The tests read the
// amp's members directly, so renaming or retyping those members breaks them.
template <typename E>
class Amp07 : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Amp07() { bench.setRate(48000.0f); }
    // The cast result is dereferenced unchecked, so the module must have been created as "amp_07"
    // with the same engine.
    amp_07<T, Q>& amp(typename Bench<T, Q>::Owned& m) { return *dynamic_cast<amp_07<T, Q>*>(m.get()); }
    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(Amp07, Engines);

// Offsets of the three normal blocks whose Clean copy follows them, and the
// words (offset in the block) the Clean copy changes.
struct CleanPair { size_t normal, clean; std::vector<size_t> changed; };
// A block is 180 bytes long, so a Clean copy starts 180 after its normal block: 8 and 188, 368 and
// 548, 908 and 1088. The changed offsets must be multiples of 4, or the word-by-word loop below
// would not find them.
const CleanPair kCleanPairs[] = {{8, 188, {24, 84, 124}}, {368, 548, {24, 112, 124}}, {908, 1088, {24, 124}}};

}  // namespace

TYPED_TEST(Amp07, IdentityAndFactoryRecord)
{
    auto& b = this->bench;
    auto m = b.create("amp_07");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getModuleName(), "amp_07");
    EXPECT_EQ(m->getCategory(), 4);
    EXPECT_EQ(m->getStateSize(), 2660);
    EXPECT_EQ(m->getDefaultCabinet(), "Vintage 4x12.ewav");
    // The image starts empty and takes over the module's bytes; it serves here only to read floats
    // and integers at given offsets.
    Image g(0);
    g.bytes = b.record(*m);
    struct Word { size_t at; float v; };
    // Sums show the block's start plus the word's offset, so 548 + 112 is byte 660. These are
    // selected words, not a full image; the loop over the pairs covers the rest of the Clean
    // copies.
    const Word words[] = {{0, 5}, {4, 5}, {8 + 24, 6}, {8 + 40, 402}, {8 + 76, 1.1f}, {8 + 88, 1.8f}, {8 + 92, 1},
                          {8 + 96, 220}, {8 + 112, 1}, {188 + 84, 0}, {548 + 24, 5}, {548 + 112, 470},
                          {728 + 72, 3}, {728 + 88, 39}, {1088 + 24, 1}, {1268, 7}, {1272, 7}, {1276, 7},
                          {1280, 5}, {1416, 7}, {1428, 5}, {1564, 5}, {1568, 5}, {1572, 7}, {1576, 7},
                          {1584 + 96, 82}, {1764 + 96, 90}, {1944 + 40, 454}, {1944 + 56, 1}, {1944 + 96, 4},
                          {2124 + 16, 5}, {2204, 0}, {2212, 10}, {2216, 12000}, {2284, 1}, {2288, 0.2f}};
    for (const Word& w : words)
        EXPECT_EQ(g.floatAt(w.at), w.v) << w.at;
    EXPECT_EQ(g.intAt(1284), 5);
    EXPECT_EQ(g.intAt(1432), 6);
    // Byte 1580 holds the mode, so a new amp starts in mode 2.
    EXPECT_EQ(g.intAt(1580), 2);
    EXPECT_EQ(g.intAt(1944 + 60), 2);
    EXPECT_EQ(g.intAt(2124), 3);
    EXPECT_EQ(g.intAt(2208), 5);
    // The 45 words of a block are compared as integers, which checks their exact bits. Words in
    // the changed list are skipped, for example bytes 32 and 212 for offset 24 of the first pair.
    for (const CleanPair& p : kCleanPairs)
        for (size_t k = 0; k < 180; k += 4)
            if (std::find(p.changed.begin(), p.changed.end(), k) == p.changed.end()) {
                EXPECT_EQ(g.intAt(p.normal + k), g.intAt(p.clean + k)) << p.clean << "+" << k;
            }
    EXPECT_EQ(g.intAt(188 + 124), 2006);
    // The last 128 bytes, 2532 to 2659, must be zero in a new record.
    EXPECT_EQ(std::vector<uint8_t>(g.bytes.begin() + 2532, g.bytes.end()), std::vector<uint8_t>(128, 0));

    b.prepare(*m);
    Image prepared(0);
    prepared.bytes = b.record(*m);
    // The supply's factor must reach all ten tube blocks, including the Clean copies that the
    // current mode does not use.
    for (size_t at : {8, 188, 368, 548, 728, 908, 1088, 1584, 1764, 1944})
        EXPECT_EQ(prepared.floatAt(at + 36), 0.95f) << at;
    // Arbitrary bytes must come back unchanged, so loading may not correct any word of the record.
    const std::vector<uint8_t> other = tolvikTest::garbage(2660, 7);
    ASSERT_EQ(b.load(*m, other), 1);
    EXPECT_EQ(b.record(*m), other);
}

TYPED_TEST(Amp07, ModesAndTheChannelTheKnobsAddress)
{
    auto& b = this->bench;
    auto m = b.create("amp_07");
    b.prepare(*m);
    auto& a = this->amp(m);
    // Exactly one of the five switches reads as on, and it is the one for the factory mode 2.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(b.getBool(*m, amp_07Ids::kModes[k]), k == 2) << amp_07Ids::kModes[k];
    EXPECT_EQ(b.getFloat(*m, qvxcGenericAmpIds::kBass), 7.0f);

    // Switching to Red redirects the shared bass knob to the Red stack. The Orange stack keeps its
    // 7, which the same knob shows again after switching back.
    EXPECT_TRUE(b.setBool(*m, amp_07Ids::kRedNormal, true));
    EXPECT_TRUE(b.setFloat(*m, qvxcGenericAmpIds::kBass, 3.0f));
    EXPECT_EQ(a.state().redTonestack.bass, 3.0f);
    EXPECT_EQ(a.state().orangeTonestack.bass, 7.0f);
    EXPECT_EQ(b.getFloat(*m, qvxcGenericAmpIds::kBass), 3.0f);
    EXPECT_TRUE(b.setBool(*m, amp_07Ids::kOrangeNormal, true));
    EXPECT_EQ(b.getFloat(*m, qvxcGenericAmpIds::kBass), 7.0f);
    // Writing false to a mode switch is accepted, and the stored mode is 0 afterwards.
    EXPECT_TRUE(b.setBool(*m, amp_07Ids::kOrangeClean, false));
    EXPECT_EQ(a.state().mode, 0);

    // (mode, orange, red presence, normal stages, clean, feedback); 7 only a record holds.
    struct Row { int32_t mode; bool o, rp, n, c, f; };
    const Row rows[] = {{0, 1, 0, 1, 0, 1}, {1, 1, 0, 0, 1, 1}, {2, 1, 0, 1, 0, 0},
                        {3, 0, 1, 1, 0, 0}, {4, 0, 1, 1, 0, 1}, {7, 0, 0, 0, 0, 0}};
    // applyMode is called directly because no switch can select mode 7. That unknown mode must
    // turn all five flags off rather than keep those of the row before it.
    for (const Row& r : rows) {
        a.applyMode(r.mode);
        EXPECT_EQ(a.m_orangeChannel, r.o) << r.mode;
        EXPECT_EQ(a.m_redPresenceOn, r.rp) << r.mode;
        EXPECT_EQ(a.m_normalStages, r.n) << r.mode;
        EXPECT_EQ(a.m_cleanMode, r.c) << r.mode;
        EXPECT_EQ(a.m_feedbackOn, r.f) << r.mode;
    }

    // A loaded record keeps the switches until the next prepare.
    a.applyMode(2);
    std::vector<uint8_t> r = b.record(*m);
    // Mode 3 belongs to Red, so the Orange flag shows which mode is running. It must survive the
    // load, which changes only the stored word, and drop at the prepare.
    qvxPutLEInt32(&r[1580], 3);
    ASSERT_EQ(b.load(*m, r), 1);
    EXPECT_TRUE(a.m_orangeChannel);
    b.prepare(*m);
    EXPECT_FALSE(a.m_orangeChannel);
}

TYPED_TEST(Amp07, LevelAndDrive)
{
    using T = typename TestFixture::T;
    auto& b = this->bench;
    auto m = b.create("amp_07");
    b.prepare(*m);
    auto& a = this->amp(m);
    // An output level of 55 is the point of unity gain, and the comparison is exact. The lowest
    // finite float below must give exact silence.
    b.setFloat(*m, qvxcGenericAmpIds::kOutputLevel, 55.0f);
    EXPECT_EQ(a.m_power.m_outputGain, T(1));
    b.setFloat(*m, qvxcGenericAmpIds::kOutputAdjust, -3.4028235e38f);
    EXPECT_EQ(a.m_power.m_outputGain, T(0));
    // 12 lies beyond the end of the knob's travel: the record keeps it as given, while the pot
    // stops at its full setting of 1.
    b.setFloat(*m, amp_07Ids::kDrive, 12.0f);
    EXPECT_EQ(a.state().orangeDrive, 12.0f);
    EXPECT_EQ(a.m_orangeDrivePot.m_mix, T(1));
    EXPECT_NEAR(double(a.m_cleanDrivePot.m_mix), 1.0, 1e-5);   // its 82k load keeps it a hair below
    // Ids of other amps must be refused on writing and reported as unanswered on reading; the flag
    // starts as true so that the read has to clear it.
    for (int32_t id : {amp_03Ids::kCleanSwitch, amp_01Ids::kGain2, amp_06Ids::kTremoloDepth}) {
        bool answered = true;
        EXPECT_FALSE(b.setFloat(*m, id, 1.0f)) << id;
        b.getFloat(*m, id, &answered);
        EXPECT_FALSE(answered) << id;
    }
}

// The shelf the Red presence knob moves: R = 22k + 25k x p on 3 nF, gain 6 p - 10 dB.
TYPED_TEST(Amp07, RedPresenceShelfFollowsTheClosedForm)
{
    using T = typename TestFixture::T;
    auto& b = this->bench;
    auto m = b.create("amp_07");
    // The knob reaches this shelf through the Red channel, so the mode is chosen before the
    // prepare that puts it into effect.
    b.setBool(*m, amp_07Ids::kRedNormal, true);
    b.prepare(*m);
    auto& a = this->amp(m);
    struct Case { float knob; double hz, dB; };
    for (const Case& k : {Case{0.0f, 2411.4, -10.0}, Case{10.0f, 1128.8, -4.0}}) {
        // This checks the table's own numbers: knob 0 leaves 22 k and gives 2411.4 Hz, knob 10
        // gives 22 k + 25 k = 47 k and 1128.8 Hz.
        EXPECT_NEAR(1.0 / (6.283185 * (22000.0 + 2500.0 * k.knob) * 3e-9), k.hz, 0.1);
        b.setFloat(*m, qvxcGenericAmpIds::kPresence, k.knob);
        qvxcGenfilter<T, TestFixture::Q> expected(1, 44100);
        // The corner is worked out in float and then converted, even for the double engine. The
        // outputs are compared exactly, so rounding differently here could fail the test.
        expected.setupHSm(T(b.internalRate()), T(1.0f / (6.283185f * (22000.0f + 2500.0f * k.knob) * 3e-9f)),
                          T(k.dB), T(0.5));
        qvxcGenfilter<T, TestFixture::Q> shelf(1, 44100);
        // The assignment copies the amp's shelf, so the impulse runs through the copy and leaves
        // the amp's own filter memory alone.
        shelf = a.m_redPresenceShelf;
        for (int n = 0; n < 32; ++n) {
            const T x = n == 0 ? T(1) : T(0);
            ASSERT_EQ(shelf.processFirstOrder(x, 1), expected.processFirstOrder(x, 1)) << k.knob << " " << n;
        }
    }
}

TYPED_TEST(Amp07, StartRampAndFeedbackOneSampleLate)
{
    using T = typename TestFixture::T;
    auto& b = this->bench;
    // Each run uses a new module, so no filter or ramp state carries over. The mode is set before
    // the record is taken, which lets the patched record bring back a mode with feedback; byte
    // 2284 holds its amount.
    auto run = [&](float amount, bool ramped, const std::vector<double>& x) {
        auto m = b.create("amp_07");
        b.setBool(*m, amp_07Ids::kOrangeNormal, true);
        std::vector<uint8_t> r = b.record(*m);
        qvxPutLEFloat(&r[2284], amount);
        EXPECT_EQ(b.load(*m, r), 1);
        b.prepare(*m);
        // Setting the ramp to full must come after the prepare, which starts it again from zero.
        if (!ramped)
            this->amp(m).m_inputRamp = T(1);
        return b.render(*m, x, int32_t(x.size()));
    };
    std::vector<double> impulse(64, 0.0);
    impulse[0] = 0.5;
    const std::vector<double> with = run(1.0f, false, impulse), without = run(0.0f, false, impulse);
    const size_t at = genericAmpTest::firstReached(without);
    // The onset must come early, so that enough of the 64 samples remain to compare. With an onset
    // at 3, the count passed on is 60 x 9 / 10 = 54.
    ASSERT_LT(at, size_t(8));
    genericAmpTest::expectHeardAfter(with, without, at, (with.size() - at - 1) * 9 / 10);

    // The ramp rises by 0.001 per processed sample from the prepare on, over
    // the channels in processing order, and scales the output too: the
    // first sounding sample leaves at no more than 0.001 x (its index + 1)
    // of the unramped one.
    const std::vector<double> quiet(16, 1e-4);
    const std::vector<double> ramped = run(1.0f, true, quiet), full = run(1.0f, false, quiet);
    // Without this check a silent reference would make the bound below meaningless. For an onset
    // at 3 the bound is 0.004 of the full output, plus one percent for rounding.
    ASSERT_NE(full[at], 0.0);
    EXPECT_EQ(ramped[0], 0.0);
    EXPECT_LE(std::fabs(ramped[at]), std::fabs(full[at]) * 0.001 * double(at + 1) * 1.01);
    auto m = b.create("amp_07");
    b.prepare(*m);
    std::vector<double> left(10, 0.0), right(10, 0.0);
    b.renderStereo(*m, left, right, 10);
    // Ten stereo frames make 20 steps, even on silence. The sum is built step by step because
    // repeated addition rounds differently from 20 x 0.001, and the comparison is exact.
    T expected = T(0);
    for (int k = 0; k < 20; ++k)
        expected += T(0.001f);
    EXPECT_EQ(this->amp(m).m_inputRamp, expected);
}

TYPED_TEST(Amp07, Board)
{
    // Normal and Clean versions of a stage share a place after the @, as do the two tone stacks at
    // 5. Supply, transformer and feedback loop carry -1.
    const std::vector<std::string> expected = {
        "15:Input stage (V1A)@0", "15:Input stage (V1A, Clean)@0", "15:Triode (V2A)@1", "15:Triode (V2A, Clean)@1",
        "15:Triode (V2B)@2", "15:Triode (V3A)@3", "15:Triode (V3A, Clean)@3", "11:@4", "16:Tonestack (Orange)@5",
        "16:Tonestack (Red)@5", "11:@6", "15:LTP (Positive input)@7", "15:LTP (Negative input)@7",
        "15:Output stage@8", "14:Power supply@-1", "18:Output transformer@-1", "19:Feedback loop (NFB)@-1",
        "24:Signal input / output@9"};
    genericAmpTest::expectBoard(this->bench, "amp_07", expected);
}
