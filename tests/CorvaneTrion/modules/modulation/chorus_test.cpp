// The chorus voice and the chorus module: the voice's delay measured with a
// ramp (a linearly interpolated line returns the ramp's value at the read
// position, so input minus output is the delay), its echoes against the
// feedback's powers, and the module's record, parameters and audio.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/modulation/chorus.h"
#include "CorvaneTrion/modules/modulation/flanger.h"
#include "tests/CorvaneTrion/modules/modulation/modulationTestSupport.h"

using namespace qvxModuleHarness;
using namespace modulationTest;

namespace {

qvxcChorusParams voiceParams(float speed, float depth, float feedback, float delayMs, float mix = 100.0f)
{
    qvxcChorusParams p{};
    p.speed = speed;
    p.depth = depth;
    p.feedback = feedback;
    p.delay = delayMs;
    p.maximumDelay = 200.0f;
    p.mix = mix;
    for (auto& f : p.coloringFilter) {
        f.frequency = 1000.0f;
        f.q = 0.7f;
        f.type = 4;
    }
    return p;
}

TEST(ChorusVoice, TheDelaySwingsFromOnePlusBaseToTwiceTheDepthAboveAtTheTablesPeriod)
{
    for (float rate : {44100.0f, 96000.0f}) {
        qvxcChorus<double, 1> voice;
        const qvxcChorusParams p = voiceParams(10.0f, 4.0f, 0.0f, 5.0f);
        voice.setup(rate, &p, 0);
        const double base = 5.0 * rate / 1000, a = 4.0 * rate * 5 / 44100;
        const double step = 10 * double(0.0045f) * 44100 / rate;
        const size_t period = size_t(std::lround(256 / step));
        // after the line has filled, two periods' worth
        const size_t start = 20000;
        std::vector<double> distance(start + 2 * period);
        for (size_t n = 0; n < distance.size(); ++n)
            distance[n] = double(n) - voice.delaySample(double(n));
        const auto first = distance.begin() + long(start), second = first + long(period);
        const double low = *std::min_element(first, distance.end());
        const double high = *std::max_element(first, distance.end());
        const double apart = double(std::max_element(second, distance.end()) - std::max_element(first, second));
        EXPECT_NEAR(low, 1 + base, 1e-3) << rate;
        EXPECT_NEAR(high, 1 + base + 2 * a, 1e-3) << rate;
        EXPECT_NEAR(apart, 256 / step, 1.5) << rate;
    }
    // At the chorus's speed 0.1: 0.0775 Hz.
    qvxcChorus<float, 0> voice;
    const qvxcChorusParams p = voiceParams(0.1f, 2.0f, 0.0f, 20.0f);
    voice.setup(44100.0f, &p, 0);
    EXPECT_NEAR(double(voice.m_increment) * 44100 / 256, 0.0775, 1e-4);
}

// Depth 0 leaves a fixed delay of 1 + base: a click comes back every 442
// samples (10 ms at 44.1 kHz, plus one), each time times -feedback x 0.095.
TEST(ChorusVoice, FeedbackEchoesArePowersOfTheInvertedFeedback)
{
    qvxcChorus<double, 1> voice;
    const qvxcChorusParams p = voiceParams(3.0f, 0.0f, 4.0f, 10.0f);
    voice.setup(44100.0f, &p, 0);
    std::vector<double> d(442 * 4 + 1);
    for (size_t n = 0; n < d.size(); ++n)
        d[n] = voice.delaySample(n == 0 ? 1.0 : 0.0);
    for (size_t k = 1; k <= 4; ++k) {
        EXPECT_NEAR(d[442 * k], std::pow(-4 * double(0.95f * 0.1f), double(k - 1)), 1e-6) << k;
        EXPECT_NEAR(d[442 * k - 1], 0.0, 1e-9);
    }
}

TEST(ChorusVoice, LinesUnpreparedEmptyAndOutOfReach)
{
    qvxcChorus<float, 0> fresh;
    EXPECT_EQ(fresh.chorusSample(0.25f), 0.25f) << "never set up";

    qvxcChorusParams p = voiceParams(1.0f, 2.0f, 3.0f, 20.0f);
    struct Case {
        float maximumMs, rate;
        int32_t length;
    };
    // Longer asks get the longest line, 200 ms; a NaN asks for 0.5 ms.
    for (Case c : {Case{200.0f, 48000.0f, 9600}, Case{-200.0f, 48000.0f, 9600}, Case{0.0f, 48000.0f, 0},
                   Case{0.07f, 44100.0f, 3}, Case{100000.0f, 48000.0f, 9600}, Case{-3e38f, 44100.0f, 8820},
                   Case{201.0f, 192000.0f, 38400}, Case{std::numeric_limits<float>::quiet_NaN(), 48000.0f, 24}}) {
        qvxcChorus<float, 0> voice;
        p.maximumDelay = c.maximumMs;
        voice.setup(c.rate, &p, 0);
        EXPECT_EQ(voice.m_length, c.length) << c.maximumMs;
        EXPECT_GE(voice.m_buffer.capacity(), std::max(c.length, 4));
        if (c.length == 0) {
            EXPECT_EQ(voice.chorusSample(0.5f), 0.5f);
        }
    }

    // A record asking for 100 s still holds the delay control's reach: 150 ms
    // is one sample plus 6615 behind.
    {
        qvxcChorus<double, 1> held;
        p = voiceParams(1.0f, 0.0f, 0.0f, 150.0f);
        p.maximumDelay = 100000.0f;
        held.setup(44100.0f, &p, 0);
        for (size_t n = 0; n < 8000; ++n) {
            const double d = held.delaySample(double(n));
            if (n >= 6616) {
                ASSERT_NEAR(double(n) - d, 6616.0, 1e-9) << n;
            }
        }
    }

    // A base delay far beyond the line reads the whole line back, no further.
    qvxcChorus<double, 1> voice;
    p = voiceParams(1.0f, 0.0f, 0.0f, 1e6f);
    voice.setup(44100.0f, &p, 0);
    for (size_t n = 0; n < 20000; ++n) {
        const double d = voice.delaySample(double(n));
        if (n >= 8820) {
            ASSERT_NEAR(double(n) - d, 8820.0, 1e-9) << n;
        }
    }
}

template <typename E>
class ChorusModuleTest : public ::testing::Test {
public:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;

    Bench<T, Q> bench;

    typename Bench<T, Q>::Owned make(double rate = 44100)
    {
        setInternalRate(bench, rate);
        auto m = bench.create("chorus");
        EXPECT_TRUE(m);
        return m;
    }
    static chorus<T, Q>& kind(qvxcModuleCore<T, Q>& m) { return dynamic_cast<chorus<T, Q>&>(m); }
};
TYPED_TEST_SUITE(ChorusModuleTest, Engines);

TEST(ChorusRecord, DefaultsAreTheTableWordsAndBlobsRoundTrip)
{
    Bench<float, 0> bench;
    auto m = bench.create("chorus");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getStateSize(), 384);
    EXPECT_EQ(m->getCategory(), 5);
    EXPECT_EQ(m->getDefaultProcessChannels(), 1);
    Image golden(384);
    golden.putFloat(0, 0.1f).putFloat(4, 2.0f).putFloat(8, 4.0f).putFloat(12, 20.0f).putFloat(16, 200.0f);
    golden.putFloat(20, 9.0f).putFloat(24, 90.0f).putFloat(28, 5.0f);
    golden.putFloat(32, 278.0f).putFloat(36, 6.0f).putFloat(40, 0.5f).putInt(48, 2);
    golden.putFloat(68, 1678.0f).putFloat(72, 16.0f).putFloat(76, 0.5f).putInt(84, 3);
    golden.putFloat(104, 5678.0f).putFloat(112, 0.7f).putInt(120, 4);
    EXPECT_EQ(firstDifference(bench.record(*m), golden.bytes), -1);

    std::vector<uint8_t> stored(384);
    for (size_t k = 0; k < stored.size(); ++k)
        stored[k] = uint8_t(k * 11 + 9);
    ASSERT_EQ(bench.load(*m, stored), 1);
    EXPECT_EQ(firstDifference(bench.record(*m), stored), -1);

    RecordingBoard board;
    m->fillTweakDialog(&board);
    ASSERT_EQ(board.m_entries.size(), 3u);
    EXPECT_EQ(board.m_entries[2].label, "Filter coloring 3");
}

TYPED_TEST(ChorusModuleTest, ParametersReadBackAndReachBothVoices)
{
    auto m = this->make();
    auto& c = this->kind(*m);
    using namespace chorusIds;
    for (auto [id, v] : {std::pair{kDelay, 20.0f}, {kMix, 90.0f}, {kFeedback, 4.0f}, {kSpeed, 0.1f}, {kDepth, 2.0f},
                         {kStereoWidth, 9.0f}, {kFilterColoring, 5.0f}})
        EXPECT_FLOAT_EQ(this->bench.getFloat(*m, id), v) << id;

    const float nan = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(this->bench.setFloat(*m, kFeedback, nan));
    EXPECT_FLOAT_EQ(this->bench.getFloat(*m, kFeedback), 0.5f);
    EXPECT_TRUE(std::isnan(qvxGetLEFloat(this->bench.record(*m).data() + 8)));
    for (const auto& voice : c.m_voice)
        EXPECT_FLOAT_EQ(voice.m_feedback, 0.0475f);
    // beyond the control's range the loop is held at 0.95 either way
    this->bench.setFloat(*m, kFeedback, 1e30f);
    EXPECT_FLOAT_EQ(c.m_voice[0].m_feedback, 0.95f);
    this->bench.setFloat(*m, kFeedback, -1e30f);
    EXPECT_FLOAT_EQ(c.m_voice[1].m_feedback, -0.95f);

    this->bench.prepare(*m);
    ASSERT_TRUE(this->bench.setFloat(*m, kDelay, 150.0f));
    EXPECT_FLOAT_EQ(c.m_voice[1].m_baseDelay, 150.0f * 44.1f);
    EXPECT_LT(c.m_voice[1].m_baseDelay, float(c.m_voice[1].m_length));

    // The width moves only the second voice, and back again.
    const double lag = double(c.m_voice[1].m_phase - c.m_voice[0].m_phase);
    EXPECT_NEAR(lag, 0.9 * 128, 1e-3);
    this->bench.setFloat(*m, kStereoWidth, 0.0f);
    EXPECT_NEAR(double(c.m_voice[1].m_phase), double(c.m_voice[0].m_phase), 1e-3);
    this->bench.setFloat(*m, kStereoWidth, 9.0f);
    EXPECT_NEAR(double(c.m_voice[1].m_phase - c.m_voice[0].m_phase), lag, 1e-3);

    // the flanger's own two, and the ids either side of the chorus's
    for (int32_t id : {flangerIds::kOutputLevel, flangerIds::kMix2, kDelay - 1, kFilterColoring + 1}) {
        EXPECT_FALSE(this->bench.setFloat(*m, id, 1.0f)) << id;
        bool answered = true;
        this->bench.getFloat(*m, id, &answered);
        EXPECT_FALSE(answered) << id;
    }
}

// Depth 0, no feedback, colouring 0, mix 100: half the input and half of it
// delayed by 1 + 1 ms, 45.1 samples at 44.1 kHz, linearly interpolated.
TYPED_TEST(ChorusModuleTest, PlainWetPathIsAFractionalDelayMixedHalfAndHalf)
{
    auto m = this->make();
    using namespace chorusIds;
    for (auto [id, v] : {std::pair{kDepth, 0.0f}, {kFeedback, 0.0f}, {kFilterColoring, 0.0f}, {kMix, 100.0f},
                         {kDelay, 1.0f}})
        this->bench.setFloat(*m, id, v);
    this->bench.prepare(*m);
    const std::vector<double> in = sine(3000, 700, 44100);
    const std::vector<double> out = this->bench.render(*m, in, 256);
    const double d = 1 + 44.1;
    const size_t whole = size_t(d);
    const double frac = d - double(whole);
    double worst = 0;
    for (size_t n = whole + 1; n < in.size(); ++n) {
        const double delayed = (1 - frac) * in[n - whole] + frac * in[n - whole - 1];
        worst = std::max(worst, std::fabs(out[n] - (0.5 * in[n] + 0.5 * delayed)));
    }
    EXPECT_LT(worst, 1e-5);
}

TYPED_TEST(ChorusModuleTest, MixZeroMonoStereoBlocksAndDamage)
{
    using T = typename TypeParam::Sample;
    using namespace chorusIds;
    auto m = this->make(48000);
    this->bench.setFloat(*m, kMix, 0.0f);
    this->bench.prepare(*m);
    EXPECT_EQ(this->kind(*m).m_voice[0].m_length, 9600);
    std::vector<double> in = sine(6000, 440, 48000);
    for (double& v : in)
        v = double(T(v));
    EXPECT_EQ(this->bench.render(*m, in, 256), in);

    // A mono stream is voice 0 alone; stereo runs voice 1 on the right.
    auto a = this->make(48000);
    auto b = this->make(48000);
    this->bench.prepare(*a);
    this->bench.prepare(*b);
    const std::vector<double> mono = this->bench.render(*a, in, 256);
    std::vector<double> l = in, r = in;
    this->bench.renderStereo(*b, l, r, 256);
    EXPECT_EQ(l, mono);
    EXPECT_NE(r, mono);
    for (int32_t block : {1, 7, 4096}) {
        this->bench.prepare(*a);
        EXPECT_EQ(this->bench.render(*a, in, block), mono) << block;
    }

    // Non-finite knobs act as 0.5; delays, widths and depths far out of
    // range only move the phase and the swing, which stay inside table and
    // line, and the feedback is held.
    for (int32_t id : {kDelay, kMix, kFeedback, kSpeed, kDepth, kStereoWidth, kFilterColoring})
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY})
            this->bench.setFloat(*a, id, bad);
    for (int32_t id : {kDelay, kFeedback, kSpeed, kDepth, kStereoWidth})
        for (float bad : {1e30f, -1e30f})
            this->bench.setFloat(*a, id, bad);
    EXPECT_TRUE(allFinite(this->bench.render(*a, in, 256)));
    this->bench.setFloat(*a, kDelay, 1e6f);
    this->bench.render(*a, std::vector<double>(300, std::numeric_limits<double>::quiet_NaN()), 64);
    this->bench.load(*a, Image(384).putFloat(12, 1e6f).putFloat(16, 200.0f).putFloat(24, 50.0f).bytes);
    this->bench.prepare(*a);
    const std::vector<double> after = this->bench.render(*a, in, 256);
    EXPECT_TRUE(allFinite(after));
    EXPECT_GT(peakAbs(after), 0.1);

    // A record asking for the longest line a float holds takes the 200 ms
    // line in both voices, well under a MiB even at 192 kHz, and plays.
    auto huge = this->make(192000);
    this->bench.load(*huge, Image(384).putFloat(12, 20.0f).putFloat(16, 3e38f).putFloat(24, 50.0f).bytes);
    this->bench.prepare(*huge);
    size_t bytes = 0;
    for (const auto& voice : this->kind(*huge).m_voice) {
        EXPECT_EQ(voice.m_length, 38400);
        bytes += voice.m_buffer.capacity() * sizeof(T);
    }
    EXPECT_LT(bytes, size_t(1) << 20);
    EXPECT_TRUE(allFinite(this->bench.render(*huge, in, 256)));

    // A line of no length passes the channels unchanged.
    this->bench.load(*a, Image(384).putFloat(24, 100.0f).bytes);
    this->bench.prepare(*a);
    EXPECT_EQ(this->bench.render(*a, in, 256), in);
}

}  // namespace

TEST(ChorusEngines, FloatAndDoubleAgree)
{
    Bench<float, 0> f;
    Bench<double, 1> d;
    setInternalRate(f, 44100);
    setInternalRate(d, 44100);
    auto a = f.create("chorus");
    auto b = d.create("chorus");
    f.prepare(*a);
    d.prepare(*b);
    const std::vector<double> in = sine(20000, 330, 44100);
    const std::vector<double> x = f.render(*a, in, 256), y = d.render(*b, in, 256);
    double worst = 0;
    for (size_t k = 0; k < in.size(); ++k)
        worst = std::max(worst, std::fabs(x[k] - y[k]));
    EXPECT_LT(worst, 1e-3);
    EXPECT_GT(peakAbs(x), 0.1);
}
