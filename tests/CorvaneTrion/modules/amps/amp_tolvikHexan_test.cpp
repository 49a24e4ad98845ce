// The complete Hexan amplifier: its record against the golden image and the
// preamp's record, the derived values of its controls in both engines, the
// presence network in the loop, the order of its preparation and its board.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/amps/amp_tolvikHexan.h"
#include "CorvaneTrion/modules/poweramps/power_tolvikHexan.h"
#include "CorvaneTrion/modules/preamps/pre_tolvikHexan.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikRecordImages.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;
using namespace tolvikTest;

namespace {

// Checks Hexan amplifiers from outside, through records, getters, rendered audio and the tweak
// board, and from inside through a probe subclass. The probe exposes derived members and logs each
// parameter id on its way in, so a test sees both what a knob leads to and the order of the calls.
// The fixture sets the bench rate before a module exists, and its probe() hands out an amplifier
// already prepared once. The other tests create modules by name, and load a changed record before
// they prepare, so that the preparation applies the controls in it.
template <typename T, int Q>
class HexanAmpProbe : public amp_tolvikHexan<T, Q> {
public:
    using amp_tolvikHexan<T, Q>::amp_tolvikHexan;
    // The id is logged before the call is forwarded, so a call made from inside the amplifier's
    // own handling would follow the id that caused it, and a refused id is logged too.
    bool setParameter(int32_t id, float f, int32_t i, bool b) override
    {
        sent.push_back(id);
        return amp_tolvikHexan<T, Q>::setParameter(id, f, i, b);
    }
    std::vector<int32_t> sent;
    using amp_tolvikHexan<T, Q>::m_leadPostRatio;
    using amp_tolvikHexan<T, Q>::m_rhythmPostRatio;
    using amp_tolvikHexan<T, Q>::m_leadGainShelf;
    using amp_tolvikHexan<T, Q>::m_outputGain;
    using amp_tolvikHexan<T, Q>::m_presence;
};

template <typename E>
class HexanAmp : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    HexanAmp() { bench.setRate(48000.0f); }
    // The amplifier keeps to this bench's engine, so it must not outlive the fixture. Its log
    // already holds the ids that the preparation sent.
    std::unique_ptr<HexanAmpProbe<T, Q>> probe()
    {
        auto p = std::make_unique<HexanAmpProbe<T, Q>>(&bench.engine());
        bench.prepare(*p);
        return p;
    }
    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(HexanAmp, Engines);

// The amplifier's defaults: the shared Hexan record with its output pair's
// class word at 0.99.
Image hexanAmpImage(Image image)
{
    Image out = tolvikImages::hexan(image);
    // The output pair's record starts at byte 1812 and its class word lies 56 bytes in, at byte
    // 1868. The word is written after the shared defaults so that it replaces theirs.
    out.putFloat(1812 + 56, 0.99f);
    return out;
}

}  // namespace

TYPED_TEST(HexanAmp, IdentityRecordAndRoundTrip)
{
    auto& b = this->bench;
    auto m = b.create("amp_tolvikHexan");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getModuleName(), "amp_tolvikHexan");
    EXPECT_EQ(m->getCategory(), 4);
    EXPECT_EQ(m->getStateSize(), 2704);
    EXPECT_EQ(m->getProcessChannels(), 1);
    EXPECT_EQ(m->getDefaultCabinet(), "Tolvik Collection/Hexan 4x12/mdx441 (a).ewav");
    EXPECT_EQ(firstDifference(b.record(*m), hexanAmpImage(Image(2704)).bytes), -1);
    // The defaults name only their own words: bytes no module of the Hexan
    // writes survive a reset.
    Image filled(2704, 0xA5);
    ASSERT_EQ(b.load(*m, filled.bytes), 1);
    m->resetPreset();
    // The expected image is laid over the same 0xA5 fill, so a reset that clears a byte outside
    // the defaults shows up as a difference.
    EXPECT_EQ(firstDifference(b.record(*m), hexanAmpImage(filled).bytes), -1);

    // A record the preamp and the power module wrote plays in the amplifier
    // byte for byte, and reads back unchanged.
    auto pre = b.create("pre_tolvikHexan");
    auto power = b.create("power_tolvikHexan");
    b.setFloat(*pre, pre_tolvikHexanIds::kLeadGain, 8.5f);
    b.setBool(*pre, pre_tolvikHexanIds::kRhythmChannel, true);
    // The power module starts from the preamp's record, so the one saved below carries the lead
    // gain and channel set in one module and the presence set in the other.
    ASSERT_EQ(b.load(*power, b.record(*pre)), 1);
    b.setFloat(*power, power_tolvikHexanIds::kAmpPresence, 2.5f);
    const std::vector<uint8_t> saved = b.record(*power);
    ASSERT_EQ(b.load(*m, saved), 1);
    EXPECT_EQ(b.record(*m), saved);
    b.prepare(*m);
    // These are read after a preparation, which sends all three controls again, so they also show
    // that resending leaves the stored values alone.
    EXPECT_EQ(b.getFloat(*m, amp_tolvikHexanIds::kLeadGain), 8.5f);
    EXPECT_EQ(b.getFloat(*m, amp_tolvikHexanIds::kAmpPresence), 2.5f);
    EXPECT_TRUE(b.getBool(*m, amp_tolvikHexanIds::kRhythmChannel));
}

TYPED_TEST(HexanAmp, DerivedValuesOfTheControls)
{
    auto p = this->probe();
    struct Post {
        float s;
        double ratio;
    } posts[] = {{0.0f, 0.02228}, {5.0f, 0.14178}, {7.0f, 0.29152}, {10.0f, 1.0}};
    // Setting 0 does not mute: 0.02228 is about -33 dB, and half travel gives 0.14178, about -17
    // dB. Both channels' Post controls must follow the same curve.
    for (const Post& c : posts) {
        p->setParameterFloat(amp_tolvikHexanIds::kLeadPost, c.s);
        p->setParameterFloat(amp_tolvikHexanIds::kRhythmPost, c.s);
        EXPECT_NEAR(double(p->m_leadPostRatio), c.ratio, 5e-6) << c.s;
        EXPECT_NEAR(double(p->m_rhythmPostRatio), c.ratio, 5e-6) << c.s;
    }
    struct Lead {
        float s;
        double db, gain;
    } leads[] = {{0.0f, -23.95, 0.025}, {5.0f, -23.0, 0.5}, {10.0f, -6.0, 1.0}};
    // One knob sets two values of the shelf. The gain is s / 10 at 5 and 10 but 0.025 at 0, while
    // the level rises by only 0.95 dB over the first half of the travel and by 17 dB over the
    // second.
    for (const Lead& c : leads) {
        p->setParameterFloat(amp_tolvikHexanIds::kLeadGain, c.s);
        EXPECT_NEAR(double(p->m_leadGainShelf.m_bandGainDb), c.db, 1e-4) << c.s;
        EXPECT_NEAR(double(p->m_leadGainShelf.m_gain), c.gain, 1e-6) << c.s;
    }
    struct Out {
        int32_t id;
        float level;
        double gain;
    } outs[] = {{amp_tolvikHexanIds::kOutputAdjust, 0.0f, 0.012401},
                {amp_tolvikHexanIds::kOutputLevel, 32.0f, 0.49999}};
    // Both ids end in the same m_outputGain. The tolerance grows with the gain: about 2.1e-6 for
    // 0.012401 and 7e-6 for 0.49999.
    for (const Out& c : outs) {
        p->setParameterFloat(c.id, c.level);
        EXPECT_NEAR(double(p->m_outputGain), c.gain, 2e-6 + 1e-5 * c.gain) << c.level;
    }
    // Presence and resonance reach the network; a NaN is used as 0.5 and
    // read back so.
    p->setParameterFloat(amp_tolvikHexanIds::kAmpPresence, 3.0f);
    p->setParameterFloat(amp_tolvikHexanIds::kAmpResonance, std::numeric_limits<float>::quiet_NaN());
    // Exact comparison is sound here, because 3.0 and 0.5 have exact binary values in float and in
    // double.
    EXPECT_EQ(double(p->m_presence.presence), 3.0);
    EXPECT_EQ(double(p->m_presence.resonance), 0.5);
    float read = 0;
    ASSERT_TRUE(p->getParameterFloat(amp_tolvikHexanIds::kAmpResonance, &read));
    EXPECT_EQ(read, 0.5f);
    // The id just past resonance must be refused, not taken for a neighbouring control.
    EXPECT_FALSE(p->setParameterFloat(amp_tolvikHexanIds::kAmpResonance + 1, 1.0f));
}

TYPED_TEST(HexanAmp, PreparationResendsTheStoredControlsInOrder)
{
    auto p = this->probe();
    // The whole list is compared, so an extra, missing or repeated send fails as well as a wrong
    // order. The channel switch comes last, after the gains and Posts of both channels.
    EXPECT_EQ(p->sent, (std::vector<int32_t>{amp_tolvikHexanIds::kAmpPresence, amp_tolvikHexanIds::kAmpResonance,
                                             amp_tolvikHexanIds::kOutputAdjust, amp_tolvikHexanIds::kLowInput,
                                             amp_tolvikHexanIds::kLeadGain, amp_tolvikHexanIds::kRhythmGain,
                                             amp_tolvikHexanIds::kLeadPost, amp_tolvikHexanIds::kRhythmPost,
                                             amp_tolvikHexanIds::kRhythmChannel}));
    EXPECT_EQ(double(p->m_presence.presence), 5.0);
    EXPECT_EQ(double(p->m_presence.resonance), 10.0);
}

TYPED_TEST(HexanAmp, ThePreampsChainWithThePresenceNetworkInTheLoop)
{
    // Equal records: with the loop open (feedback 0) nothing reaches the
    // network and the amplifier is the preamp's chain sample for sample;
    // closed, the network shapes what is fed back.
    auto& b = this->bench;
    const double rate = b.internalRate();
    const std::vector<double> x = pluck(size_t(rate * 0.05), rate);
    for (float feedback : {0.0f, 1.0f}) {
        auto amp = b.create("amp_tolvikHexan");
        auto pre = b.create("pre_tolvikHexan");
        std::vector<uint8_t> r = b.record(*amp);
        // Byte 2236 holds the feedback amount. Both modules load this one record, so a difference
        // in sound can come only from the modules themselves.
        std::memcpy(&r[2236], &feedback, 4);
        ASSERT_EQ(b.load(*amp, r), 1);
        ASSERT_EQ(b.load(*pre, r), 1);
        b.prepare(*amp);
        b.prepare(*pre);
        const std::vector<double> ya = b.render(*amp, x, 256);
        const std::vector<double> yp = b.render(*pre, x, 256);
        // The open loop demands bit-equal samples. The closed loop must differ by more than a
        // thousandth of the preamp's RMS level, that is by more than -60 dB, so that mere rounding
        // cannot pass for the network's effect.
        if (feedback == 0.0f)
            EXPECT_EQ(ya, yp);
        else
            EXPECT_GT(rms([&] {
                          std::vector<double> d(ya.size());
                          for (size_t k = 0; k < d.size(); ++k)
                              d[k] = ya[k] - yp[k];
                          return d;
                      }()),
                      1e-3 * rms(yp));
    }
}

TYPED_TEST(HexanAmp, TweakBoard)
{
    auto m = this->bench.create("amp_tolvikHexan");
    RecordingBoard board;
    board.m_column = 1;
    EXPECT_EQ(m->fillTweakDialog(&board), 1);
    // Each line reads kind:title@column. Entries that share a column, such as the two V1B triodes
    // in column 2, stand side by side in the chain, and those at -1 take no column.
    EXPECT_EQ(board.lines(),
              (std::vector<std::string>{"15:Input stage (V1A)@1", "15:Triode (V1B, small cap)@2",
                                        "15:Triode (V1B, large cap)@2", "15:Triode (V2A)@3", "15:Triode (V2B)@4",
                                        "15:Triode (V5B)@5", "15:Triode (V5A)@6", "11:@7", "16:Tonestack@8", "11:@9",
                                        "15:Triode (V3A)@10", "15:LTP (Positive input)@11",
                                        "15:LTP (Negative input)@11", "15:Output stage@12", "14:Power supply@-1",
                                        "18:Output transformer@-1", "19:Feedback loop (NFB)@-1",
                                        "24:Signal input / output@13"}));
    EXPECT_EQ(board.m_column, 13);
    // Entry 7, counted from 0, is the untitled 11:@7 after V5A. Its line shows no picture, so the
    // picture is checked here.
    EXPECT_EQ(board.m_entries[7].picture, "tweak_arrow_right.png");
}
