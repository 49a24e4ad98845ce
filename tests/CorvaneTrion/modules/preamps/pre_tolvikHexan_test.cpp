// The Hexan amplifier circuit: its record, the pot and shelf models against
// their formulas and tables, the feedback loop's gain, the order of its
// preparation and its board. Audio behaviour: tolvikPreampAudio_test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "CorvaneTrion/modules/preamps/pre_tolvikHexan.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikModuleTestSupport.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikRecordImages.h"
#include "tests/support/qvxBothEngines.h"

using namespace qvxModuleHarness;
using namespace tolvikTest;

namespace {

// Test double that publishes the circuit's internal coefficients through using declarations and
// logs the id of each setParameter call, so tests can compare filter and gain values directly
// instead of rendering audio.
template <typename T, int Q>
class HexanProbe : public pre_tolvikHexan<T, Q> {
public:
    using pre_tolvikHexan<T, Q>::pre_tolvikHexan;
    // The id is logged before the base class sees it, so an id the circuit refuses is logged too,
    // and what the base returns is passed on unchanged.
    bool setParameter(int32_t id, float f, int32_t i, bool b) override
    {
        sent.push_back(id);
        return pre_tolvikHexan<T, Q>::setParameter(id, f, i, b);
    }
    // Not cleared anywhere: it starts filling during the prepare inside probe(), so a test that
    // checks the order must read it before sending controls of its own.
    std::vector<int32_t> sent;
    using pre_tolvikHexan<T, Q>::m_leadPostRatio;
    using pre_tolvikHexan<T, Q>::m_rhythmPostRatio;
    using pre_tolvikHexan<T, Q>::m_leadGainShelf;
    using pre_tolvikHexan<T, Q>::m_outputGain;
    using pre_tolvikHexan<T, Q>::m_inputPad;
    using pre_tolvikHexan<T, Q>::m_channelGain;
    using pre_tolvikHexan<T, Q>::m_feedbackFactor;
    using pre_tolvikHexan<T, Q>::m_tube9;
    using pre_tolvikHexan<T, Q>::m_tube10;
    using pre_tolvikHexan<T, Q>::m_tube11;
    using pre_tolvikHexan<T, Q>::m_filter;
    using pre_tolvikHexan<T, Q>::m_bRhythm;
};

// Runs each test once per engine type in Engines, at a 48 kHz host rate. The bench owns the engine
// that the modules point to, so a module must not outlive the fixture.
template <typename E>
class Hexan : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Hexan() { bench.setRate(48000.0f); }
    // Returns a module that has already been prepared once, so its coefficients are computed and
    // its log holds the ids that preparation sent. Each call makes a new module on the same
    // engine.
    std::unique_ptr<HexanProbe<T, Q>> probe()
    {
        auto p = std::make_unique<HexanProbe<T, Q>>(&bench.engine());
        bench.prepare(*p);
        return p;
    }
    Bench<T, Q> bench;
};
TYPED_TEST_SUITE(Hexan, Engines);

// The post pot: 1 M, taper base 0.15, lower part loaded by 2.2 M.
double postRatio(double s)
{
    // At s = 5 the exponent is 1, so t = 0.15: the lower part is 150 k, about 140.4 k with its
    // load, and the ratio is 140.4 / (140.4 + 850) = 0.1418. At s = 10 the upper part vanishes and
    // the ratio is exactly 1, whatever the load.
    const double t = std::pow(0.15, 2.0 * (1.0 - std::clamp(s / 10.0, 0.0, 1.0)));
    const double lower = 1e6 * t;
    const double loaded = 1.0 / (1.0 / lower + 1.0 / 2.2e6);
    return loaded / (loaded + (1.0 - t) * 1e6);
}

}  // namespace

TYPED_TEST(Hexan, RecordDefaultsAndTheSupplyFactorOfPreparation)
{
    auto& b = this->bench;
    auto m = b.create("pre_tolvikHexan");
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->getModuleName(), "pre_tolvikHexan");
    EXPECT_EQ(m->getCategory(), 4);
    EXPECT_EQ(m->getStateSize(), 2704);
    EXPECT_EQ(m->getProcessChannels(), 1);
    EXPECT_EQ(firstDifference(b.record(*m), tolvikImages::hexan(Image(2704)).bytes), -1);
    // A second pass over a record filled with 0xA5: the expected image starts from the same fill,
    // so a byte that resetPreset wrongly skips or wrongly overwrites shows up as a difference.
    Image filled(2704, 0xA5);
    ASSERT_EQ(b.load(*m, filled.bytes), 1);
    m->resetPreset();
    EXPECT_EQ(firstDifference(b.record(*m), tolvikImages::hexan(filled).bytes), -1);

    m->resetPreset();
    b.prepare(*m);
    const std::vector<uint8_t> r = b.record(*m);
    // One offset per tube block. The step is 180 bytes except from 364 to 552, where it is 188, so
    // the offsets are listed rather than computed.
    for (size_t block : {4, 184, 364, 552, 732, 912, 1092, 1272, 1452, 1632, 1812}) {
        float f;
        std::memcpy(&f, &r[block + 36], 4);
        EXPECT_FLOAT_EQ(f, 0.95f) << block;
    }
}

TYPED_TEST(Hexan, ControlsFollowTheirFormulasAndTables)
{
    using T = typename TestFixture::T;
    auto p = this->probe();
    const double tol = 1e-6;
    // Post pots: ratio 1 at the top, about 0.1418 at 5 and 0.02228 at 0; NaN
    // is used as 0.5 and read back so.
    struct Post {
        float s;
        double ratio;
    } posts[] = {{10.0f, 1.0}, {5.0f, 0.14178}, {0.0f, 0.022277}};
    // Each lead ratio is checked twice: against postRatio and against a constant rounded to five
    // digits, hence the wider 5e-6. The constant would catch a mistake made alike in the formula
    // and in the module.
    for (const Post& c : posts) {
        p->setParameterFloat(pre_tolvikHexanIds::kLeadPost, c.s);
        p->setParameterFloat(pre_tolvikHexanIds::kRhythmPost, c.s);
        EXPECT_NEAR(double(p->m_leadPostRatio), postRatio(c.s), tol) << c.s;
        EXPECT_NEAR(double(p->m_leadPostRatio), c.ratio, 5e-6) << c.s;
        EXPECT_NEAR(double(p->m_rhythmPostRatio), postRatio(c.s), tol) << c.s;
    }
    // The 0.5 is on the knob's 0 to 10 scale, not half its travel: t = 0.15^1.9, about 0.027,
    // close to the bottom of the pot.
    p->setParameterFloat(pre_tolvikHexanIds::kLeadPost, std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR(double(p->m_leadPostRatio), postRatio(0.5), tol);
    float read = 0;
    ASSERT_TRUE(p->getParameterFloat(pre_tolvikHexanIds::kLeadPost, &read));
    EXPECT_EQ(read, 0.5f);

    // Lead gain: x = 10 taper(s, 0.05) read off the shelf tables.
    struct Lead {
        // Gain 0 gives x = 10 x 0.05^2 = 0.025 and gain 5 gives x = 0.5. Between them the shelf
        // climbs 2 dB per unit of x, from -23.95 to -23 dB. The output gain equals x at these two
        // points but is 1 at the top, where x is 10.
        float s;
        double db, gain;
    } leads[] = {{0.0f, -23.95, 0.025}, {5.0f, -23.0, 0.5}, {10.0f, -6.0, 1.0}};
    for (const Lead& c : leads) {
        p->setParameterFloat(pre_tolvikHexanIds::kLeadGain, c.s);
        EXPECT_NEAR(double(p->m_leadGainShelf.m_bandGainDb), c.db, 1e-4) << c.s;
        EXPECT_NEAR(double(p->m_leadGainShelf.m_gain), c.gain, 1e-6) << c.s;
        EXPECT_EQ(p->m_leadGainShelf.m_frequency, T(200));
    }

    // Output level against 38 dB; the two output ids are one control.
    struct Out {
        int32_t id;
        float level;
        double gain;
    } outs[] = {{pre_tolvikHexanIds::kOutputLevel, 38.0f, 1.0},
                {pre_tolvikHexanIds::kPowerampOutputLevel, 0.0f, 0.01240},
                {pre_tolvikHexanIds::kOutputLevel, -32.0f, 3.075e-4},
                {pre_tolvikHexanIds::kPowerampOutputLevel, 32.0f, 0.49999}};
    // The gains span more than three decades, so both tolerances scale with the expected gain; a
    // fixed 1e-6 would allow 0.3 % at -32. The rows alternate between the two ids to show that
    // either one sets m_outputGain.
    for (const Out& c : outs) {
        p->setParameterFloat(c.id, c.level);
        EXPECT_NEAR(double(p->m_outputGain), std::exp((c.level - 38.0) / 8.656), 1e-6 * c.gain + 1e-9);
        EXPECT_NEAR(double(p->m_outputGain), c.gain, 1e-3 * c.gain);
    }
    // Input pad and tone controls.
    p->setParameterBool(pre_tolvikHexanIds::kLowInput, false);
    EXPECT_EQ(p->m_inputPad, T(1));
    p->setParameterBool(pre_tolvikHexanIds::kLowInput, true);
    EXPECT_EQ(p->m_inputPad, T(0.5));
    p->setParameterFloat(pre_tolvikHexanIds::kBass, 2.0f);
    ASSERT_TRUE(p->getParameterFloat(pre_tolvikHexanIds::kAmpBass, &read));
    EXPECT_EQ(read, 2.0f);
    // Presence and resonance (247, 261) belong to the power modules.
    EXPECT_FALSE(p->setParameterFloat(247, 3.0f));
    EXPECT_FALSE(p->getParameterFloat(261, &read));
}

TYPED_TEST(Hexan, ChannelSwitchVoicingAndTheToneStackRecord)
{
    using T = typename TestFixture::T;
    auto p = this->probe();
    EXPECT_NEAR(double(p->m_channelGain), std::exp(-3.0 / 8.656), 1e-6);
    // Stored while the lead channel plays. The switch on the next line must then bring this 3 into
    // the tone stack's post word, and switching back must replace it with the lead channel's 7.
    p->setParameterFloat(pre_tolvikHexanIds::kRhythmPost, 3.0f);
    p->setParameterBool(pre_tolvikHexanIds::kRhythmChannel, true);
    EXPECT_TRUE(p->m_bRhythm);
    EXPECT_NEAR(double(p->m_channelGain), std::exp(-11.2 / 8.656), 1e-6);
    float post;
    std::memcpy(&post, reinterpret_cast<const uint8_t*>(&p->state().tonestack) + 24, 4);
    EXPECT_EQ(post, 3.0f);
    // Bright voices the rhythm path's filters; off they are neutral.
    EXPECT_EQ(p->m_filter[15].m_bandGainDb, T(0));
    p->setParameterBool(pre_tolvikHexanIds::kBright, true);
    EXPECT_NEAR(double(p->m_filter[15].m_bandGainDb), 19.5, 1e-5);
    p->setParameterBool(pre_tolvikHexanIds::kRhythmChannel, false);
    std::memcpy(&post, reinterpret_cast<const uint8_t*>(&p->state().tonestack) + 24, 4);
    EXPECT_EQ(post, 7.0f);
    // The loop gain: (0.9 / E) 4.02 feedback with E from the stages' gains.
    const double E = double(p->m_tube11.getGainFactor()) *
                     (double(p->m_tube9.getGainFactor()) + double(p->m_tube10.getGainFactor()));
    // The amount is not a factor here, so the expected value holds for a stored feedback amount of
    // 1. The tolerance is relative, 1e-5 of the expected gain.
    EXPECT_NEAR(double(p->m_feedbackFactor), 0.9 / E * 4.02, 1e-5 * 0.9 / E * 4.02);
}

TYPED_TEST(Hexan, FeedbackAmountSetsTheLoop)
{
    // The stored amount scales the loop: negative turns it positive, 0
    // opens it, NaN is used as 0.5.
    auto& b = this->bench;
    double nominal = 0;
    // 1 has to come first, because its factor becomes the nominal value the other amounts are
    // scaled from: -1 expects -nominal, NaN expects half of it.
    for (float amount : {1.0f, -1.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()}) {
        auto p = std::make_unique<HexanProbe<typename TestFixture::T, TestFixture::Q>>(&b.engine());
        std::vector<uint8_t> r = b.record(*p);
        // The amount is patched into the saved bytes, then loaded and prepared, so it takes the
        // path of a stored preset and no control is involved.
        std::memcpy(&r[2236], &amount, 4);
        b.load(*p, r);
        b.prepare(*p);
        const double factor = double(p->m_feedbackFactor);
        if (amount == 1.0f)
            nominal = factor;
        const double used = std::isnan(amount) ? 0.5 : double(amount);
        EXPECT_NEAR(factor, used * nominal, 1e-6 * std::fabs(nominal)) << amount;
    }
    // With a nominal of 0 the checks in the loop would also pass for a loop that is dead at every
    // amount; this rules that out.
    EXPECT_GT(nominal, 0.0);
}

TYPED_TEST(Hexan, PreparationResendsTheStoredControlsInOrder)
{
    auto p = this->probe();
    using namespace pre_tolvikHexanIds;
    // The whole list is compared, so an extra, missing or repeated send fails as well as a wrong
    // order. The channel switch comes last, after both post values it chooses between.
    EXPECT_EQ(p->sent, (std::vector<int32_t>{kPowerampOutputLevel, kLowInput, kLeadGain, kRhythmGain, kLeadPost,
                                             kRhythmPost, kRhythmChannel}));
}

TYPED_TEST(Hexan, TweakBoard)
{
    auto m = this->bench.create("pre_tolvikHexan");
    RecordingBoard board;
    // Starting at 1, the twelve columns added leave m_column at 13. Entries that share a column,
    // such as the two LTP halves at 11, advance it only once.
    board.m_column = 1;
    EXPECT_EQ(m->fillTweakDialog(&board), 1);
    EXPECT_EQ(board.lines(), (std::vector<std::string>{
                                 "15:Input stage@1", "15:Triode smallcap@2", "15:Triode largecap@2", "15:Triode@3",
                                 "15:Triode@4", "15:Triode@5", "15:Triode@6", "11:@7", "16:Tonestack@8", "11:@9",
                                 "15:Triode@10", "15:LTP (Positive input)@11", "15:LTP (Negative input)@11",
                                 "15:Output stage@12", "14:Power supply@-1", "18:Output transformer@-1",
                                 "19:Feedback loop (NFB)@-1", "24:Signal input / output@13"}));
    EXPECT_EQ(board.columns(), 12);
    EXPECT_EQ(board.m_column, 13) << "the component entries share the thirteenth column";
    EXPECT_EQ(board.m_entries.back().picture, "tweak_signalio.png");
    EXPECT_EQ(board.m_entries[13].picture, "tweak_pentode.png");
}

// A plain test, since it needs both engines at once. Lead gain and channel are changed before
// saving, so a load that did nothing could not pass by matching the defaults.
TEST(HexanEngines, FloatStateLoadsIntoTheDoubleEngine)
{
    Bench<float, 0> fb;
    Bench<double, 1> db;
    auto f = fb.create("pre_tolvikHexan");
    auto d = db.create("pre_tolvikHexan");
    f->setParameterFloat(pre_tolvikHexanIds::kLeadGain, 8.0f);
    f->setParameterBool(pre_tolvikHexanIds::kRhythmChannel, true);
    const std::vector<uint8_t> saved = fb.record(*f);
    ASSERT_EQ(db.load(*d, saved), 1);
    EXPECT_EQ(db.record(*d), saved);
    EXPECT_TRUE(db.getBool(*d, pre_tolvikHexanIds::kRhythmChannel));
}
