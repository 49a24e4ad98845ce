// The complete Hexan plus amplifier: its own record (golden defaults, byte
// exact round trip), the per-channel controls and what the channel switch
// re-applies, the derived values of its pots in both engines, the bright
// corner a preparation leaves, and its board.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_tolvikHexanplus.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikRecordImages.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;
using namespace tolvikTest;
using tolvikImages::putStack;
using tolvikImages::putSupply;
using tolvikImages::putTransformer;
using tolvikImages::putTube;

namespace {

// Follows the two-channel Hexanplus amplifier through its record, its knobs and its circuit
// members. One set of knob ids serves both channels, so much of what is checked is which channel a
// call reaches and when. The probe logs parameter ids and opens up the derived values and stages,
// and the fixture prepares it once at 48 kHz, on the lead channel. hexanplusImage() builds the
// expected default record by byte offset, and later tests patch or compare single words at those
// same offsets. A loaded record needs a preparation before its channel choice reaches the circuit.
template <typename T, int Q>
class HexanplusProbe : public amp_tolvikHexanplus<T, Q> {
public:
    using amp_tolvikHexanplus<T, Q>::amp_tolvikHexanplus;
    // Logging comes before forwarding because a channel switch sends further parameters from
    // inside its own handling. This way the switch's id stands ahead of the ids it causes.
    bool setParameter(int32_t id, float f, int32_t i, bool b) override
    {
        sent.push_back(id);
        return amp_tolvikHexanplus<T, Q>::setParameter(id, f, i, b);
    }
    // Grows with each call, those of the preparation included, so a test that wants the ids of a
    // single action must clear it first.
    std::vector<int32_t> sent;
    using amp_tolvikHexanplus<T, Q>::m_leadPreDivider;
    using amp_tolvikHexanplus<T, Q>::m_leadBrightFilter;
    using amp_tolvikHexanplus<T, Q>::m_leadPostLevel;
    using amp_tolvikHexanplus<T, Q>::m_rhythmPostLevel;
    using amp_tolvikHexanplus<T, Q>::m_rhythmVoicingFilter;
    using amp_tolvikHexanplus<T, Q>::m_outputLevel;
    using amp_tolvikHexanplus<T, Q>::m_presence;
    using amp_tolvikHexanplus<T, Q>::m_stageV1B;
    using amp_tolvikHexanplus<T, Q>::m_stageV5A;
    using amp_tolvikHexanplus<T, Q>::m_leadTonestack;
    using amp_tolvikHexanplus<T, Q>::m_stageV6B;
    using amp_tolvikHexanplus<T, Q>::m_channelLowPass;
};

template <typename E>
class Hexanplus : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Hexanplus() { bench.setRate(48000.0f); }
    // The bench owns the engine that the amplifier is built on, so the returned pointer must be
    // gone before the fixture is.
    std::unique_ptr<HexanplusProbe<T, Q>> probe()
    {
        auto p = std::make_unique<HexanplusProbe<T, Q>>(&bench.engine());
        bench.prepare(*p);
        return p;
    }
    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(Hexanplus, Engines);

// The defaults, word by word from the amplifier's tables.
Image hexanplusImage()
{
    Image image(3028);
    // A ratio is stored as a level: 8.656 times the natural log is close to decibels, so 2/3 gives
    // about -3.51 and the rhythm ratio below about -9.89. Using the exact 20 / ln 10 here would
    // change the bytes and fail the comparison.
    const float ln23 = float(8.656 * std::log(2.0 / 3.0));
    const float lnRhythm = float(8.656 * std::log(0.3188405930995941));
    // The second argument is where the tube's record starts, and the first number of each pair is
    // a word's offset inside it. The pair {40, 340} in the tube at 180 therefore lands at byte
    // 220.
    putTube(image, 0, 1, {{24, 18}, {40, 340}, {76, 0.83f}, {88, 1.82f}, {92, 1.0f}, {96, 210}, {112, 34}});
    putTube(image, 180, 1,
            {{24, 100}, {40, 340}, {72, 0}, {76, 1.17f}, {88, 1.82f}, {92, 2.0f}, {96, 100}, {112, 470}, {116, ln23}});
    putTube(image, 368, 1, {{24, 30}, {40, 340}, {72, 2}, {88, 39}, {96, 100}, {112, 0}, {124, 2006, true}});
    putTube(image, 548, 1,
            {{24, 20}, {40, 380}, {72, 0}, {88, 1.82f}, {92, 1.0f}, {96, 220}, {112, 220}, {116, -21}});
    putTube(image, 728, 1,
            {{24, 6}, {40, 380}, {72, 2}, {88, 2.2f}, {96, 220}, {112, 0}, {116, -8}, {124, 2006, true}});
    putTube(image, 908, 1,
            {{24, 5.5f}, {40, 380}, {72, 2}, {88, 2.2f}, {96, 100}, {112, 300}, {116, -6}, {124, 2006, true}});
    putTube(image, 1088, 1, {{24, 12}, {40, 340}, {88, 2.2f}, {92, 0.5f}, {96, 220}, {112, 1.0f}, {116, lnRhythm}});
    putTube(image, 1268, 1,
            {{24, 12}, {40, 340}, {72, 0}, {76, 0.55f}, {84, 0.4f}, {88, 2.2f}, {92, 2.2f}, {96, 220}, {112, 100},
             {116, 0}});
    putTube(image, 1448, 1,
            {{24, 4.5f}, {40, 380}, {76, 0.25f}, {88, 3.3f}, {92, 0.01f}, {96, 68}, {112, 0}, {116, -8.3f}});
    putTube(image, 1628, 1,
            {{24, 19.5f}, {40, 480}, {72, 2}, {84, 1}, {88, 1}, {96, 82}, {112, 27}, {124, 2006, true}});
    putTube(image, 1808, 1,
            {{24, 10.5f}, {40, 480}, {72, 2}, {84, 1}, {88, 1}, {96, 100}, {112, 27}, {124, 2006, true}});
    putTube(image, 1988, 10, {{40, 480}, {56, 0.99f}, {60, 2, true}, {88, 0}, {92, 0.01f}, {96, 6.0f}});
    // These two words fill the gap between the second tube, which ends at byte 360, and the third,
    // which starts at 368.
    image.putFloat(360, 5).putFloat(364, 5);
    // The lead stack comes first and the rhythm stack 148 bytes later, at 2316. Bass is a stack's
    // first word, which the knob test below relies on.
    putStack(image, 2168, 5, 5, 5, 13);
    putStack(image, 2316, 5, 5, 5, 14);
    image.putFloat(2464, 10).putFloat(2468, 10).putFloat(2472, 5).putFloat(2476, 10);
    putSupply(image, 2480);
    image.putFloat(2560, 1.0f).putFloat(2564, 0.0f);
    putTransformer(image, 2568, {5, 10, 12000, 0.05f, -1.0f, 0.0003f});
    tolvikImages::putSignalIO(image, 2656, 0.25f);
    image.putFloat(2900, 5).putFloat(2904, 10);
    return image;
}

}  // namespace

TYPED_TEST(Hexanplus, IdentityRecordAndRoundTrip)
{
    auto& b = this->bench;
    auto m = b.create("amp_tolvikHexanplus");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getModuleName(), "amp_tolvikHexanplus");
    EXPECT_EQ(m->getCategory(), 4);
    EXPECT_EQ(m->getStateSize(), 3028);
    EXPECT_EQ(m->getProcessChannels(), 1);
    EXPECT_EQ(m->getDefaultCabinet(), "Tolvik Collection/Hexan 4x12/sx7 (b).ewav");
    EXPECT_EQ(firstDifference(b.record(*m), hexanplusImage().bytes), -1);
    // Any bytes load and come back byte for byte.
    const std::vector<uint8_t> noise = garbage(3028, 5);
    ASSERT_EQ(b.load(*m, noise), 1);
    // The record is read back with no preparation in between. Applying controls can rewrite stored
    // words, as when a NaN becomes 0.5, and the bytes would then no longer match.
    EXPECT_EQ(b.record(*m), noise);
}

TYPED_TEST(Hexanplus, DerivedValuesOfTheControls)
{
    auto p = this->probe();
    // A preparation ends with the stored lead Pre's bright corner.
    EXPECT_NEAR(double(p->m_leadBrightFilter.m_frequency), 969.01, 0.01);
    EXPECT_NEAR(double(p->m_outputLevel), 0.009842, 1e-6);
    struct Pre {
        float s;
        double divider, corner;
    } pres[] = {{0.0f, 0.004981, 1013.35}, {5.0f, 0.093079, 969.01}, {10.0f, 0.999999, 677.255}};
    // At setting 5 the taper gives t = 0.05. The upper 0.95 M beside 1 M is 0.487 M, and with the
    // lower 0.05 M the sum is 0.537 M, so the divider is 0.05 / 0.537 = 0.0931. That sum beside 1
    // M is 0.349 M, which with 470 pF gives 969 Hz.
    for (const Pre& c : pres) {
        p->setParameterFloat(amp_tolvikHexanplusIds::kPre, c.s);
        EXPECT_NEAR(double(p->m_leadPreDivider), c.divider, 1e-6) << c.s;
        EXPECT_NEAR(double(p->m_leadBrightFilter.m_frequency), c.corner, 0.01) << c.s;
    }
    p->setParameterFloat(amp_tolvikHexanplusIds::kPost, 5.0f);
    EXPECT_NEAR(double(p->m_leadPostLevel), 0.3, 1e-6);
    p->setParameterBool(amp_tolvikHexanplusIds::kRhythmChannel, true);
    // The same id and setting gave 0.3 on the lead channel. It has to be sent again after the
    // switch, since the switch applies the rhythm channel's own stored Post.
    p->setParameterFloat(amp_tolvikHexanplusIds::kPost, 5.0f);
    EXPECT_NEAR(double(p->m_rhythmPostLevel), 0.1, 1e-6);
    // The rhythm voicing shelf makes up for the 22 k pot, crunch off.
    for (auto [s, db] : {std::pair{5.0f, 11.5}, {10.0f, 1.5}, {2.0f, 11.5}}) {
        // The shelf is 1.5 dB plus a make-up of 0 to 10 dB. At 10 the pot takes nothing, which
        // leaves 1.5. At 5 the taper's 0.3 takes about 10.4 dB, so the make-up stops at 10 and
        // gives 11.5, and a setting of 2 can add no more.
        p->setParameterFloat(amp_tolvikHexanplusIds::kPre, s);
        EXPECT_NEAR(double(p->m_rhythmVoicingFilter.m_bandGainDb), db, 1e-4) << s;
    }
    // The lead divider is the lead channel's own: untouched by the rhythm Pre.
    EXPECT_NEAR(double(p->m_leadPreDivider), 0.999999, 1e-6);
}

TYPED_TEST(Hexanplus, ARateChangeKeepsTheBrightCorner)
{
    auto& b = this->bench;
    // Built by hand and not with probe(), because the knob has to move before the first
    // preparation. The corner must then come from the stored setting.
    auto p = std::make_unique<HexanplusProbe<typename TestFixture::T, TestFixture::Q>>(&b.engine());
    p->setParameterFloat(amp_tolvikHexanplusIds::kPre, 2.5f);
    b.prepare(*p);
    const double at48 = double(p->m_leadBrightFilter.m_frequency);
    b.setRate(96000.0f);
    b.prepare(*p);
    // The corner follows from resistors and a capacitor alone, so it must be equal to the last bit
    // at both rates.
    EXPECT_EQ(double(p->m_leadBrightFilter.m_frequency), at48);
    // 677.255 Hz is the corner with Pre at 10. A setting of 2.5 has to lie above it, so a corner
    // left at the fully turned up value would fail.
    EXPECT_GT(at48, 677.3);
}

TYPED_TEST(Hexanplus, KnobsAddressTheSelectedChannel)
{
    auto& b = this->bench;
    auto p = this->probe();
    p->setParameterBool(amp_tolvikHexanplusIds::kRhythmChannel, true);
    // Taken after the switch, so that words the switch itself may write do not count as changes
    // made by the Bass knob.
    const std::vector<uint8_t> before = b.record(*p);
    // Bass on the rhythm channel: the rhythm tone-stack record alone changes.
    p->setParameterFloat(amp_tolvikHexanplusIds::kBass, 2.0f);
    const std::vector<uint8_t> after = b.record(*p);
    for (size_t k = 0; k < after.size(); ++k) {
        if (after[k] != before[k]) {
            // Bytes 2316 to 2319 are the rhythm stack's bass. Some of the four may keep their
            // value, so the loop only forbids changes elsewhere, and the getter below proves that
            // the knob arrived.
            EXPECT_TRUE(k >= 2316 && k < 2320) << k;
        }
    }
    // Written through kBass and read through kAmpBass: both ids reach the same control of the
    // playing channel.
    EXPECT_EQ(b.getFloat(*p, amp_tolvikHexanplusIds::kAmpBass), 2.0f);
    p->setParameterFloat(amp_tolvikHexanplusIds::kAmpPresence, 3.0f);
    EXPECT_EQ(p->state().rhythmPresence, 3.0f);
    EXPECT_EQ(p->state().leadPresence, 5.0f);

    // Back to the lead channel: its own controls are applied, in order, read
    // through the getter (a stored NaN comes back as 0.5 and stays so).
    float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<uint8_t> r = b.record(*p);
    // Byte 2464 is the lead Post. The NaN sits there unused while the rhythm channel plays, until
    // the switch back applies it.
    std::memcpy(&r[2464], &nan, 4);
    b.load(*p, r);
    // Drops the ids of the preparation and of the knobs moved so far, which leaves the switch and
    // what it sends.
    p->sent.clear();
    p->setParameterBool(amp_tolvikHexanplusIds::kRhythmChannel, false);
    EXPECT_EQ(p->sent, (std::vector<int32_t>{amp_tolvikHexanplusIds::kRhythmChannel, amp_tolvikHexanplusIds::kPost,
                                             amp_tolvikHexanplusIds::kPre, amp_tolvikHexanplusIds::kAmpBass,
                                             amp_tolvikHexanplusIds::kAmpMid, amp_tolvikHexanplusIds::kAmpTreble,
                                             amp_tolvikHexanplusIds::kAmpPresence,
                                             amp_tolvikHexanplusIds::kAmpResonance}));
    EXPECT_EQ(b.getFloat(*p, amp_tolvikHexanplusIds::kAmpBass), 5.0f);
    // The replacement value is written into the record too, so a record saved after the switch no
    // longer holds the NaN.
    EXPECT_EQ(p->state().leadPost, 0.5f);
    EXPECT_EQ(double(p->m_presence.presence), 5.0);
    EXPECT_EQ(p->state().rhythmTonestack.bass, 2.0f);
}

// A loaded record reaches the circuit at the next preparation; until then
// the knobs address the channel that plays, whichever the record selects.
TYPED_TEST(Hexanplus, BeforeItsPreparationALoadedChannelWaits)
{
    auto& b = this->bench;
    auto p = this->probe();
    std::vector<uint8_t> r = b.record(*p);
    const int32_t on = 2006;
    std::memcpy(&r[2644], &on, 4);   // the rhythm channel
    ASSERT_EQ(b.load(*p, r), 1);
    // Read after the load, so that the checks below compare with the loaded record's own value.
    const float rhythmBass = p->state().rhythmTonestack.bass;

    // The getter reports the flag in the record, although the circuit still plays the lead
    // channel. The knob calls below follow the circuit, not this flag.
    EXPECT_TRUE(b.getBool(*p, amp_tolvikHexanplusIds::kRhythmChannel));
    EXPECT_TRUE(p->setParameterFloat(amp_tolvikHexanplusIds::kAmpBass, 2.0f));
    EXPECT_EQ(p->state().leadTonestack.bass, 2.0f);
    EXPECT_EQ(p->state().rhythmTonestack.bass, rhythmBass);
    EXPECT_EQ(b.getFloat(*p, amp_tolvikHexanplusIds::kBass), 2.0f);

    b.prepare(*p);
    // The same id gave 2.0 before the preparation and now reads the rhythm stack, because the
    // preparation has put the record's channel into play.
    EXPECT_EQ(b.getFloat(*p, amp_tolvikHexanplusIds::kBass), rhythmBass);
    EXPECT_TRUE(p->setParameterFloat(amp_tolvikHexanplusIds::kAmpBass, 3.0f));
    EXPECT_EQ(p->state().rhythmTonestack.bass, 3.0f);
    EXPECT_EQ(p->state().leadTonestack.bass, 2.0f);
}

TYPED_TEST(Hexanplus, PreparationResendsTheStoredControlsInOrder)
{
    auto p = this->probe();
    // From kRhythmChannel on, these are the eight ids that a channel switch logs. Crunch goes
    // ahead of them because it decides which rhythm network Pre works on, the 1 M pot or the 22 k
    // one.
    EXPECT_EQ(p->sent, (std::vector<int32_t>{amp_tolvikHexanplusIds::kOutputAdjust, amp_tolvikHexanplusIds::kBright,
                                             amp_tolvikHexanplusIds::kCrunch, amp_tolvikHexanplusIds::kRhythmChannel,
                                             amp_tolvikHexanplusIds::kPost, amp_tolvikHexanplusIds::kPre,
                                             amp_tolvikHexanplusIds::kAmpBass, amp_tolvikHexanplusIds::kAmpMid,
                                             amp_tolvikHexanplusIds::kAmpTreble, amp_tolvikHexanplusIds::kAmpPresence,
                                             amp_tolvikHexanplusIds::kAmpResonance}));
}

TYPED_TEST(Hexanplus, TweakBoard)
{
    auto m = this->bench.create("amp_tolvikHexanplus");
    RecordingBoard board;
    board.m_column = 1;
    EXPECT_EQ(m->fillTweakDialog(&board), 1);
    // Both channels share the columns: V2A and V6B stand in 3, and the two tone stacks in 8.
    // Titles are compared as exact text, so their spelling and spacing must stay as they are.
    EXPECT_EQ(board.lines(),
              (std::vector<std::string>{"15:Input stage (V1A)@1", "15:Triode (V1B)@2", "15:Triode@2",
                                        "15:Triode (V2A)@3", "15:Triode (V6B)@3", "15:Triode (V2B)@4", "11:@4",
                                        "15:Triode (V5B)@5", "11:@5", "15:Triode (V5A)@6", "11:@6", "11:@7",
                                        "16:Tonestack (Lead)@8", "16:Tonestack (Rythm)@8", "11:@9",
                                        "15:Triode (V3A)@10", "15:LTP (Positive input)@11",
                                        "15:LTP (Negative input)@11", "15:Output stage@12", "14:Power supply@-1",
                                        "18:Output transformer@-1", "19:Feedback loop (NFB)@-1",
                                        "24:Signal input / output@13"}));
}

TYPED_TEST(Hexanplus, TheUnselectedChannelsHistoriesStayUntouched)
{
    // While the rhythm channel plays the lead stages and tone stack do not
    // run; the low pass the lead channel shares with the crunch set runs
    // only with crunch on.
    auto& b = this->bench;
    const double rate = b.internalRate();
    auto p = this->probe();
    // Runs the lead channel first, so that its stages hold real signal history. Stages still at
    // rest could hide a stray update.
    b.render(*p, pluck(size_t(rate * 0.02), rate), 64);
    p->setParameterBool(amp_tolvikHexanplusIds::kRhythmChannel, true);
    // Copies an object's raw bytes, so a change in any field shows without naming it. This works
    // because the same object is compared with itself at two moments.
    auto bytes = [](const auto& member) {
        const auto* at = reinterpret_cast<const uint8_t*>(&member);
        return std::vector<uint8_t>(at, at + sizeof member);
    };
    // The snapshots follow the switch, so a write made by the switch itself is not mistaken for
    // processing.
    const auto v1b = bytes(p->m_stageV1B), v5a = bytes(p->m_stageV5A), stack = bytes(p->m_leadTonestack);
    const auto lowPass = bytes(p->m_channelLowPass);
    b.render(*p, pluck(size_t(rate * 0.02), rate, 0.5, 3), 64);
    EXPECT_EQ(bytes(p->m_stageV1B), v1b);
    EXPECT_EQ(bytes(p->m_stageV5A), v5a);
    EXPECT_EQ(bytes(p->m_leadTonestack), stack);
    EXPECT_EQ(bytes(p->m_channelLowPass), lowPass);
    p->setParameterBool(amp_tolvikHexanplusIds::kCrunch, true);
    b.render(*p, pluck(size_t(rate * 0.02), rate, 0.5, 4), 64);
    EXPECT_NE(bytes(p->m_channelLowPass), lowPass);
    // Back on the lead channel the rhythm stages rest.
    p->setParameterBool(amp_tolvikHexanplusIds::kRhythmChannel, false);
    // Taken after the switch back to lead, when V6B still holds history from the two rhythm
    // renders. The render that follows must leave it alone.
    const auto v6b = bytes(p->m_stageV6B);
    b.render(*p, pluck(size_t(rate * 0.02), rate, 0.5, 5), 64);
    EXPECT_EQ(bytes(p->m_stageV6B), v6b);
}
