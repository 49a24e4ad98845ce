// The complete Tierce amplifier: its record (golden defaults, byte exact
// round trip), the channel words and flags and which fields the knobs
// address, the derived values of its pots in both engines, and its board.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_tolvikTierce.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikRecordImages.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;
using namespace tolvikTest;
using tolvikImages::putStack;
using tolvikImages::putSupply;
using tolvikImages::putTransformer;
using tolvikImages::putTube;
using tolvikImages::putWords;

namespace {

// Checks the amplifier's record, channel selection, pots and board through a probe subclass that
// exposes derived members and the stages whose state is compared. The expected default record is
// assembled byte by byte at literal offsets, so a moved field shows up as a difference. Loading
// only stores bytes; preparation, which the fixture's probe() performs, settles the channel words
// and derives the gains. Several tests depend on that boundary, reading the state on one side of
// it or the other. Knob ids are shared between channels, so a channel has to be selected before a
// knob is set.
template <typename T, int Q>
class TierceProbe : public amp_tolvikTierce<T, Q> {
public:
    using amp_tolvikTierce<T, Q>::amp_tolvikTierce;
    using amp_tolvikTierce<T, Q>::m_isClean;
    using amp_tolvikTierce<T, Q>::m_isCrunch;
    using amp_tolvikTierce<T, Q>::m_channelGain;
    using amp_tolvikTierce<T, Q>::m_channelVolume;
    using amp_tolvikTierce<T, Q>::m_brightSplit;
    using amp_tolvikTierce<T, Q>::m_outputGain;
    using amp_tolvikTierce<T, Q>::m_masterGain;
    using amp_tolvikTierce<T, Q>::m_stageV2B;
    using amp_tolvikTierce<T, Q>::m_stageV3B;
    using amp_tolvikTierce<T, Q>::m_crunchTonestack;
    using amp_tolvikTierce<T, Q>::m_diodeGate;
};

template <typename E>
class Tierce : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Tierce() { bench.setRate(48000.0f); }
    // Gives back a module ready for reading derived values: the optional record goes in first,
    // then preparation works from it. A test that needs the state before preparation has to load
    // again afterwards.
    std::unique_ptr<TierceProbe<T, Q>> probe(const std::vector<uint8_t>* record = nullptr)
    {
        auto p = std::make_unique<TierceProbe<T, Q>>(&bench.engine());
        if (record)
            bench.load(*p, *record);
        bench.prepare(*p);
        return p;
    }
    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(Tierce, Engines);

// Lays out the default record as six triodes and three more tube blocks 180 bytes apart from 4,
// three tone stacks 148 bytes apart from 1624, then the knobs, supply, transformer, channel words,
// gate and signal block. The blocks abut, so a change in the size of one shifts every offset after
// it.
Image tierceImage()
{
    Image image(2696);
    image.putInt(0, 2006);
    // (base, Co, Rp, Rk, Ck, Rg)
    const float triodes[][6] = {{4, 17, 100, 1.5f, 1.25f, 1.0f},  {184, 15, 150, 1.5f, 22, 1.0f},
                                {364, 78, 100, 1.5f, 22, 500},    {544, 10, 150, 1.5f, 22, 1.0f},
                                {724, 30, 100, 1.5f, 0.022f, 1.0f}, {904, 5, 100, 1.5f, 22, 1.0f}};
    // The first number of each row is the block's offset in the record; the other five are paired
    // with field offsets inside that block.
    for (const auto& t : triodes)
        putTube(image, size_t(t[0]), 1, {{24, t[1]}, {40, 340}, {96, t[2]}, {88, t[3]}, {92, t[4]}, {112, t[5]}});
    // Written after the loop so that it stands whatever putTube puts at this place in the first
    // block.
    image.putFloat(4 + 76, 1.4f);
    putTube(image, 1084, 1,
            {{24, 19.5f}, {40, 380}, {96, 82}, {88, 1.0f}, {112, 27}, {124, 2006, true}, {72, 0}, {116, -6}});
    putTube(image, 1264, 1, {{24, 10.5f}, {40, 380}, {96, 100}, {88, 1.0f}, {112, 27}, {124, 2006, true}, {116, -6}});
    putTube(image, 1444, 15, {{40, 480}, {96, 1.0f}, {88, 0}, {92, 0.01f}, {60, 2, true}, {56, 0.99f}});
    putStack(image, 1624, 5, 5, 5, 22);
    putStack(image, 1772, 5, 5, 5, 20);
    putStack(image, 1920, 5.5f, 4, 7, 20);
    const float knobs[] = {10, 5, 10, 7, 9, 5, 5, 5};
    // Eight consecutive floats fill 2068 to 2099, right up to the supply at 2100. With k = 4 the 9
    // lands at 2084; it is the crunch volume later tests read back.
    for (size_t k = 0; k < 8; ++k)
        image.putFloat(2068 + 4 * k, knobs[k]);
    putSupply(image, 2100);
    image.putFloat(2180, 1.0f).putFloat(2184, 0);
    putTransformer(image, 2188, {5, 10, 12000, 0.05f, -1.0f, 0.0003f});
    // These are the ultra, crunch and clean words in that order. Only crunch is on, which is why a
    // default probe starts on that channel.
    image.putInt(2264, 0).putInt(2268, 2006).putInt(2272, 0);
    putWords(image, 2276, {{0, 1680000}, {4, 1000000}, {8, 3.0f}, {12, 1e-9f}, {16, 0}, {20, 1000}, {24, 10}, {28, 0}});
    tolvikImages::putSignalIO(image, 2324, 0.3f);
    return image;
}

}  // namespace

TYPED_TEST(Tierce, IdentityRecordAndRoundTrip)
{
    auto& b = this->bench;
    auto m = b.create("amp_tolvikTierce");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getModuleName(), "amp_tolvikTierce");
    EXPECT_EQ(m->getCategory(), 4);
    EXPECT_EQ(m->getStateSize(), 2696);
    EXPECT_EQ(m->getProcessChannels(), 1);
    EXPECT_EQ(m->getDefaultCabinet(), "Tolvik Collection/Tierce 4x12/mdx441 (a).ewav");
    EXPECT_EQ(firstDifference(b.record(*m), tierceImage().bytes), -1);
    const std::vector<uint8_t> noise = garbage(2696, 9);
    // Arbitrary bytes must come back unchanged, so loading may not correct or clamp anything. The
    // module is deliberately not prepared here, as preparation can rewrite the channel words.
    ASSERT_EQ(b.load(*m, noise), 1);
    EXPECT_EQ(b.record(*m), noise);
}

TYPED_TEST(Tierce, DerivedValuesOfTheControls)
{
    auto p = this->probe();
    EXPECT_TRUE(p->m_isCrunch);
    EXPECT_FALSE(p->m_isClean);
    // The taper is 0.15^(2 (1 - s/10)), so a setting of 5 gives exactly 0.15.
    EXPECT_NEAR(double(p->m_channelGain), 0.15, 1e-6);     // crunch gain 5
    // The same taper at 9 gives 0.15^0.2 = 0.68426.
    EXPECT_NEAR(double(p->m_channelVolume), 0.68426, 1e-5); // crunch volume 9
    EXPECT_NEAR(double(p->m_masterGain), 0.5, 1e-7);
    p->setParameterFloat(amp_tolvikTierceIds::kOutputLevel, 32.0f);
    EXPECT_EQ(double(p->m_outputGain), 1.0);
    p->setParameterFloat(amp_tolvikTierceIds::kOutputLevel, -32.0f);
    // This setting is 64 dB below the unity reference at 32. An exact conversion would give
    // 6.31e-4, so the expected value pins the module's own decibel divisor.
    EXPECT_NEAR(double(p->m_outputGain), 6.151e-4, 1e-7);
    p->setParameterBool(amp_tolvikTierceIds::kUltra, true);
    EXPECT_NEAR(double(p->m_channelGain), 1.0, 1e-6);       // ultra gain 10
    // The ultra volume follows a base of 0.3 instead of 0.15: 0.3^(2 x 0.3) = 0.48559.
    EXPECT_NEAR(double(p->m_channelVolume), 0.48559, 1e-5); // ultra volume 7
    p->setParameterBool(amp_tolvikTierceIds::kClean, true);
    // Clean has to be selected first, because this knob then sets the clean volume that drives the
    // bright split.
    p->setParameterFloat(amp_tolvikTierceIds::kFirstGain, 0.0f);
    // The bright split at taper(0.2, 0) = 0.04, never 0: as a split of the
    // same pot set there directly.
    qvxcSignalSplit<typename TestFixture::T, TestFixture::Q> reference;
    reference.setup(typename TestFixture::T(this->bench.internalRate()), 1470000, 1.8e-10, 0.04, -1, false, 0);
    EXPECT_NEAR(double(p->m_brightSplit.m_mix), double(reference.m_mix), 1e-7);
    // Guards the comparison above: if both mixes were 0 they would agree without showing that the
    // pot stops short of zero.
    EXPECT_GT(double(reference.m_mix), 0.0);
}

TYPED_TEST(Tierce, ChannelWordsAndWhatTheKnobsAddress)
{
    auto& b = this->bench;
    auto p = this->probe();
    // Clean, then the first knob: the clean volume alone.
    p->setParameterBool(amp_tolvikTierceIds::kClean, true);
    p->setParameterFloat(amp_tolvikTierceIds::kFirstGain, 4.0f);
    EXPECT_EQ(p->state().cleanVolume, 4.0f);
    EXPECT_EQ(p->state().crunchGain, 5.0f);
    EXPECT_EQ(p->state().ultraGain, 10.0f);
    // The second knob on Clean stores nothing and still answers.
    EXPECT_TRUE(p->setParameterFloat(amp_tolvikTierceIds::kSecondGain, 1.0f));
    EXPECT_EQ(p->state().crunchVolume, 9.0f);
    EXPECT_EQ(p->state().ultraVolume, 7.0f);
    // Back on Crunch, its own gain returns.
    p->setParameterBool(amp_tolvikTierceIds::kCrunch, true);
    EXPECT_EQ(b.getFloat(*p, amp_tolvikTierceIds::kFirstGain), 5.0f);

    // kCrunch off leaves no channel: every word 0, both flags false; the knobs
    // then address the Crunch fields the update configures.
    p->setParameterBool(amp_tolvikTierceIds::kCrunch, false);
    EXPECT_EQ(p->state().ultraChannel, 0);
    EXPECT_EQ(p->state().crunchChannel, 0);
    EXPECT_EQ(p->state().cleanChannel, 0);
    EXPECT_FALSE(p->m_isClean);
    EXPECT_FALSE(p->m_isCrunch);
    EXPECT_EQ(b.getFloat(*p, amp_tolvikTierceIds::kSecondGain), 9.0f);
    p->setParameterFloat(amp_tolvikTierceIds::kFirstGain, 3.0f);
    EXPECT_EQ(p->state().crunchGain, 3.0f);
    // With no channel on, the gain still follows the crunch taper: a setting of 3 leaves 0.7 of
    // the travel, and 0.15^1.4 is about 0.070.
    EXPECT_NEAR(double(p->m_channelGain), std::pow(0.15, 2 * 0.7), 1e-6);

    // Two words stored on: the first of Clean, Crunch, Ultra stays selected.
    struct Case {
        int32_t clean, crunch, ultra;
        bool isClean, isCrunch;
        int32_t kept;   // offset of the word left on
    } cases[] = {{2006, 2006, 0, true, false, 2272},
                 {0, 2006, 2006, false, true, 2268},
                 {2006, 0, 2006, true, false, 2272}};
    for (const Case& c : cases) {
        // Starts from a record with every channel off, then writes all three words, so each case
        // depends on its own combination alone.
        std::vector<uint8_t> r = b.record(*p);
        std::memcpy(&r[2272], &c.clean, 4);
        std::memcpy(&r[2268], &c.crunch, 4);
        std::memcpy(&r[2264], &c.ultra, 4);
        // Preparation inside probe() does the settling: it keeps the first word on in the order
        // Clean, Crunch, Ultra and clears the others.
        auto q = this->probe(&r);
        EXPECT_EQ(q->m_isClean, c.isClean);
        EXPECT_EQ(q->m_isCrunch, c.isCrunch);
        const std::vector<uint8_t> after = b.record(*q);
        // Reads the words back from the saved record, which shows that the correction reaches the
        // stored state and not just the two flags.
        for (size_t word : {2264, 2268, 2272}) {
            int32_t v;
            std::memcpy(&v, &after[word], 4);
            EXPECT_EQ(v, word == size_t(c.kept) ? 2006 : 0) << word;
        }
    }
}

// Two channels a damaged record holds on stay on until it is prepared: a
// knob sets the words of both, and the last of Clean, Crunch, Ultra is the
// one read back.
TYPED_TEST(Tierce, BeforeItsPreparationAKnobSetsEveryStoredChannel)
{
    auto& b = this->bench;
    auto p = this->probe();
    std::vector<uint8_t> r = b.record(*p);
    const int32_t on = 2006, off = 0;
    std::memcpy(&r[2272], &on, 4);    // clean
    std::memcpy(&r[2268], &off, 4);   // crunch
    std::memcpy(&r[2264], &on, 4);    // ultra
    // No preparation may follow this load. It would clear the ultra word, since Clean comes first,
    // and the double selection under test would be gone.
    ASSERT_EQ(b.load(*p, r), 1);

    EXPECT_EQ(b.getFloat(*p, amp_tolvikTierceIds::kAmpTreble), 7.0f);   // ultra's, not clean's 5
    EXPECT_EQ(b.getFloat(*p, amp_tolvikTierceIds::kSecondGain), 7.0f);  // the ultra volume
    EXPECT_TRUE(p->setParameterFloat(amp_tolvikTierceIds::kAmpMid, 2.5f));
    // One id writes two different fields here: the volume for Clean and the gain for Ultra.
    EXPECT_TRUE(p->setParameterFloat(amp_tolvikTierceIds::kFirstGain, 3.0f));
    // Clean has no field for the second knob, so of the two channels held on only Ultra stores the
    // 4.
    EXPECT_TRUE(p->setParameterFloat(amp_tolvikTierceIds::kSecondGain, 4.0f));
    const tolvikTiercePreset& s = p->state();
    EXPECT_EQ(s.cleanTonestack.mid, 2.5f);
    EXPECT_EQ(s.ultraTonestack.mid, 2.5f);
    // Crunch is off, so its mid, gain and volume must keep their defaults of 5, 5 and 9.
    EXPECT_EQ(s.crunchTonestack.mid, 5.0f);
    EXPECT_EQ(s.cleanVolume, 3.0f);
    EXPECT_EQ(s.ultraGain, 3.0f);
    EXPECT_EQ(s.crunchGain, 5.0f);
    EXPECT_EQ(s.ultraVolume, 4.0f);
    EXPECT_EQ(s.crunchVolume, 9.0f);
    // Both words are still on, so setting knobs does not settle the selection either.
    EXPECT_EQ(s.cleanChannel, 2006);
    EXPECT_EQ(s.ultraChannel, 2006);
}

TYPED_TEST(Tierce, TweakBoard)
{
    auto m = this->bench.create("amp_tolvikTierce");
    RecordingBoard board;
    board.m_column = 1;
    EXPECT_EQ(m->fillTweakDialog(&board), 1);
    // Order, labels and columns are all compared, so a tool added, dropped or moved on the board
    // means updating this list.
    EXPECT_EQ(board.lines(),
              (std::vector<std::string>{
                  "15:Triode (V1B)@1", "16:Tonestack Clean@2", "11:@2", "11:Clean Gain@3", "11:Crunch & Lead Gain@3",
                  "15:Triode (V1A)@4", "11:@5", "15:Triode (V2B)@5", "11:@6", "11:@6", "11:@7", "15:Triode (V2A)@7",
                  "11:@8", "16:Tonestack Lead@8", "11:@9", "16:Tonestack Crunch@9", "11:@10",
                  "11:Lead & Crunch Volume@10", "11:@11", "15:Triode (V3B)@11", "11:Channel merge@12", "11:@13",
                  "15:Triode (V3A)@13", "11:Master Volume@14", "15:LTP (Positive input)@15",
                  "15:LTP (Negative input)@15", "15:Output stage@16", "14:Power supply@-1",
                  "18:Output transformer@-1", "19:Feedback loop (NFB)@-1", "24:Signal input / output@17"}));
}

TYPED_TEST(Tierce, TheUnselectedChannelsHistoriesStayUntouched)
{
    // While Clean plays, the Crunch and Ultra stages, gate and tone stacks do
    // not run: their bytes (histories included) stay as they were.
    auto& b = this->bench;
    const double rate = b.internalRate();
    auto p = this->probe();
    // Played on Crunch first, so the stages compared below have run and hold real histories;
    // untouched initial state would prove less.
    b.render(*p, pluck(size_t(rate * 0.02), rate), 64);
    p->setParameterBool(amp_tolvikTierceIds::kClean, true);
    // Copies the object's raw bytes, which catches a change in any member without naming it. Data
    // reached through a pointer would not be covered, only the pointer itself.
    auto bytes = [](const auto& member) {
        const auto* at = reinterpret_cast<const uint8_t*>(&member);
        return std::vector<uint8_t>(at, at + sizeof member);
    };
    // The snapshots are taken after the switch to Clean, so whatever the switch itself writes is
    // not mistaken for processing.
    const auto v2b = bytes(p->m_stageV2B), v3b = bytes(p->m_stageV3B), stack = bytes(p->m_crunchTonestack);
    const auto gate = bytes(p->m_diodeGate);
    // A second, different pluck drives the clean path, so a Crunch stage that still ran would have
    // new input to change its history with.
    b.render(*p, pluck(size_t(rate * 0.02), rate, 0.5, 3), 64);
    EXPECT_EQ(bytes(p->m_stageV2B), v2b);
    EXPECT_EQ(bytes(p->m_stageV3B), v3b);
    EXPECT_EQ(bytes(p->m_crunchTonestack), stack);
    EXPECT_EQ(bytes(p->m_diodeGate), gate);
}
