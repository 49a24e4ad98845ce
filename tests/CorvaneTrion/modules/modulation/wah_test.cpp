// The wah module: its record and parameters, the sweep tables against the
// audio-EQ cookbook's low, band and high pass, the sweep sources' rates, and
// the block and engine invariances.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/modulation/wah.h"
#include "tests/CorvaneTrion/modules/modulation/modulationTestSupport.h"

using namespace qvxModuleHarness;
using namespace modulationTest;
using namespace wahIds;

namespace {

// Cookbook coefficients (b0, b1, b2, a1, a2) / a0, the numerator scaled by
// the output gain.
std::array<double, 5> cookbook(int shape, double rate, double hz, double q, double gainDb)
{
    // alpha carries the quality: doubling q halves it, which narrows the band pass and sharpens
    // the corner of the low and high pass.
    const double w = 2 * M_PI * hz / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
    // The gain multiplies only the numerator, so -3 dB scales b0, b1 and b2 by 0.708 and leaves
    // the poles where frequency and quality put them.
    const double a0 = 1 + alpha, g = std::pow(10.0, gainDb / 20);
    double b0, b1, b2;
    if (shape == 0) {
        // Low pass: before the gain, the numerator and denominator both sum to 2 (1 - c), which
        // makes the gain at DC exactly 1.
        b0 = b2 = (1 - c) / 2;
        b1 = 1 - c;
    } else if (shape == 1) {
        // Band pass in its constant-peak form: the gain at hz is 1 for any q, before gainDb.
        b0 = alpha;
        b1 = 0;
        b2 = -alpha;
    } else {
        // High pass: the numerator sums to zero, so DC is blocked completely.
        b0 = b2 = (1 + c) / 2;
        b1 = -(1 + c);
    }
    // Dividing by a0 makes the leading denominator term 1, so it needs no place in the array. The
    // order here is the one the tests index the sweep tables by.
    return {g * b0 / a0, g * b1 / a0, g * b2 / a0, -2 * c / a0, (1 - alpha) / a0};
}

// Runs the typed tests once per engine, with T and Q taken from the engine type. The base class
// depends on a template parameter, so the tests must reach its members through this->.
template <typename E>
class WahModuleTest : public ::testing::Test {
public:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;

    Bench<T, Q> bench;

    // Leaves the module unprepared, so a test can set parameters first and then call prepare
    // itself.
    typename Bench<T, Q>::Owned make(double rate = 44100)
    {
        setInternalRate(bench, rate);
        auto m = bench.create("wah");
        EXPECT_TRUE(m);
        return m;
    }
    // The cast is to a reference, so a module of another type throws std::bad_cast instead of
    // giving a null pointer.
    static wah<T, Q>& kind(qvxcModuleCore<T, Q>& m) { return dynamic_cast<wah<T, Q>&>(m); }
};
TYPED_TEST_SUITE(WahModuleTest, Engines);

TEST(WahRecord, DefaultsAreTheTableWordsAndBlobsRoundTrip)
{
    Bench<float, 0> bench;
    auto m = bench.create("wah");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getStateSize(), 112);
    EXPECT_EQ(m->getDefaultProcessChannels(), 1);
    Image golden(112);
    golden.putFloat(0, 200.0f).putFloat(4, 1.5f).putFloat(8, 1500.0f).putFloat(12, 1.6f);
    golden.putFloat(24, 2.0f).putFloat(32, 2.0f).putFloat(36, 7.0f).putFloat(44, 100.0f);
    EXPECT_EQ(firstDifference(bench.record(*m), golden.bytes), -1);
    std::vector<uint8_t> stored(112);
    // 5 is odd, so the 112 bytes all differ (3, 8, 13, ...) and a moved or swapped byte shows.
    // Read as floats they are arbitrary values, and the record must still return them unchanged.
    for (size_t k = 0; k < stored.size(); ++k)
        stored[k] = uint8_t(k * 5 + 3);
    ASSERT_EQ(bench.load(*m, stored), 1);
    EXPECT_EQ(firstDifference(bench.record(*m), stored), -1);
}

TYPED_TEST(WahModuleTest, SweepTablesHoldTheCookbookSectionsAlongTheSweep)
{
    for (int shape : {0, 1, 2}) {
        auto m = this->make();
        auto& w = this->kind(*m);
        ASSERT_TRUE(m->setParameterInt(kFilterType, shape));
        this->bench.prepare(*m);
        // The band pass is designed at a quarter of the quality: the default 1.5 gives 0.9 x 1.5 +
        // 1 = 2.35, then 0.5875.
        const double qScale = shape == 1 ? 0.25 : 1.0;
        const double q0 = (0.9 * 1.5 + 1) * qScale, q1 = (0.9 * 1.6 + 1) * qScale;
        for (int i : {0, 500}) {
            // Frequency and quality both move linearly over 1000 steps. From 200 to 1500 Hz that
            // is 1.3 Hz per entry, so entry 500 sits at 850 Hz.
            const double hz = 200 + i * 1.3, q = q0 + i * (q1 - q0) / 1000;
            const auto main = cookbook(shape, 44100, hz, q, shape == 1 ? 0 : -3);
            // The second table is a band pass an octave above the main filter whatever the shape,
            // sharing its quality, the quartered one included.
            const auto overtone = cookbook(1, 44100, 2 * hz, q, -3);
            // The high pass's -3 dB comes out of the filter kernel as 1/sqrt 2,
            // 0.12 % below 10^(-3/20); the rest within the 6.283 for 2 pi.
            const double tolerance = shape == 2 ? 2e-3 : 2e-4;
            for (int k = 0; k < 5; ++k) {
                EXPECT_NEAR(double(w.m_tableA[size_t(i)][size_t(k)]), main[size_t(k)], tolerance) << shape << " " << i;
                EXPECT_NEAR(double(w.m_tableB[size_t(i)][size_t(k)]), overtone[size_t(k)], 2e-4) << i;
            }
        }
    }
}

TYPED_TEST(WahModuleTest, ParametersAndTheSweepSources)
{
    auto m = this->make();
    auto& w = this->kind(*m);
    this->bench.prepare(*m);
    // BPM with Amount 0: 0.000001 per sample, a ramp of 1,000,000 samples.
    ASSERT_TRUE(this->bench.setFloat(*m, kWahAmount, 0.0f));
    EXPECT_NEAR(double(w.m_step), 1e-6, 1e-12);
    // Silence will do as input, since this sweep advances by sample count: 100,000 steps of 1e-6
    // reach 0.1.
    this->bench.render(*m, std::vector<double>(100000, 0.0), 4096);
    EXPECT_NEAR(double(w.m_position[0]), 0.1, 1e-3);

    // MIDI: 0.0005 per sample towards the Amount's tenth.
    ASSERT_TRUE(m->setParameterInt(kMode, 1));
    ASSERT_TRUE(this->bench.setFloat(*m, kAmount, 10.0f));
    this->bench.render(*m, std::vector<double>(1000, 0.0), 100);
    // 1000 steps of 0.0005 make 0.5 only when counted from 0, so the 0.1 left by the BPM ramp must
    // not carry over.
    EXPECT_NEAR(double(w.m_position[0]), 0.5, 1e-3);
    this->bench.render(*m, std::vector<double>(1100, 0.0), 100);
    // 2100 steps would come to 1.05; the position has to stop at its target of 1.0.
    EXPECT_NEAR(double(w.m_position[0]), 1.0, 1e-3);

    // Each mode keeps its Amount; a NaN one reads 0.5.
    m->setParameterInt(kMode, 0);
    // The 0 was sent through kWahAmount and is read through kAmount: both ids reach the Amount of
    // the current mode.
    EXPECT_FLOAT_EQ(this->bench.getFloat(*m, kAmount), 0.0f);
    m->setParameterInt(kMode, 3);
    EXPECT_FLOAT_EQ(this->bench.getFloat(*m, kWahAmount), 7.0f);
    this->bench.setFloat(*m, kAmount, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(this->bench.getFloat(*m, kAmount), 0.5f);
    EXPECT_EQ(double(w.m_autoSensitivity), 2.0);
    EXPECT_TRUE(std::isnan(qvxGetLEFloat(this->bench.record(*m).data() + 36)));
    int32_t mode = -1;
    EXPECT_TRUE(m->getParameterInt(kMode, &mode));
    EXPECT_EQ(mode, 3);
    EXPECT_FALSE(this->bench.setFloat(*m, kMinFrequency + 1, 1.0f));   // the gain row of the equalisers
}

// Each knob keeps what it is sent and reads back sanitised; the two mix ids
// are one word; a corner, quality or shape redesigns the sweep from the
// stored words (a NaN quality designs as 0.5, a negative one as 0).
TYPED_TEST(WahModuleTest, KnobsStoreWhatTheyAreSentAndTheTwoMixIdsShareOneWord)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto m = this->make();
    auto& w = this->kind(*m);
    this->bench.prepare(*m);
    struct Case {
        int32_t id;
        float sent;
        size_t at;         // the word's offset in the record
        int32_t sibling;   // an id that reads the same word
        float read;
    };
    // The cases run in order on one module and their values stay, so the checks after the loop see
    // mix at 250, not 40. Only NaN is replaced on reading; -2 comes back as sent.
    for (const Case& c : {Case{kMinFrequency, 450.0f, 0, kMinFrequency, 450.0f}, Case{kMinQ, nan, 4, kMinQ, 0.5f},
                          Case{kMaxFrequency, 3000.0f, 8, kMaxFrequency, 3000.0f}, Case{kMaxQ, -2.0f, 12, kMaxQ, -2.0f},
                          Case{kOvertones, 25.0f, 40, kOvertones, 25.0f}, Case{kMix, 40.0f, 44, kWahMix, 40.0f},
                          Case{kWahMix, 250.0f, 44, kMix, 250.0f}}) {
        SCOPED_TRACE(testing::Message() << c.id << " = " << c.sent);
        ASSERT_TRUE(this->bench.setFloat(*m, c.id, c.sent));
        const float word = qvxGetLEFloat(this->bench.record(*m).data() + c.at);
        // NaN never equals itself, so it needs its own test.
        EXPECT_TRUE(std::isnan(c.sent) ? std::isnan(word) : word == c.sent);
        EXPECT_EQ(this->bench.getFloat(*m, c.id), c.read);
        EXPECT_EQ(this->bench.getFloat(*m, c.sibling), c.read);
    }
    // Overtones and mix as the controls' nearest ends: 10 and 100 %.
    EXPECT_NEAR(double(w.m_overtoneLevel), 1.0, 1e-6);
    EXPECT_NEAR(double(w.m_wet), 1.0, 1e-6);
    EXPECT_NEAR(double(w.m_dry), 0.0, 1e-6);
    // Entry 500 sits halfway between the corners 450 and 3000 Hz and the
    // qualities 0.9 x 0.5 + 1 and 0.9 x 0 + 1.
    for (int shape : {0, 2}) {
        // No prepare follows, so setting the shape must itself rebuild the tables.
        ASSERT_TRUE(m->setParameterInt(kFilterType, shape));
        EXPECT_EQ(qvxGetLEInt32(this->bench.record(*m).data() + 20), shape);
        int32_t read = -1;
        EXPECT_TRUE(m->getParameterInt(kFilterType, &read));
        EXPECT_EQ(read, shape);
        for (int i : {0, 500}) {
            const auto main = cookbook(shape, 44100, 450 + i * 2.55, 1.45 - i * 0.00045, -3);
            for (int k = 0; k < 5; ++k)
                EXPECT_NEAR(double(w.m_tableA[size_t(i)][size_t(k)]), main[size_t(k)], shape == 2 ? 2e-3 : 2e-4)
                    << shape << " " << i << " " << k;
        }
    }
}

TYPED_TEST(WahModuleTest, MixZeroUnknownModeBlocksAndDamage)
{
    using T = typename TypeParam::Sample;
    std::vector<double> in = sine(8000, 220, 48000);
    // Rounds the input to the engine's sample type; otherwise the float engine could not return it
    // exactly.
    for (double& v : in)
        v = double(T(v));
    {
        auto m = this->make(48000);
        this->bench.setFloat(*m, kMix, 0.0f);
        this->bench.prepare(*m);
        EXPECT_EQ(this->bench.render(*m, in, 256), in) << "mix 0";
        m->setParameterInt(kMode, 9);
        // Mix goes back to 100 so that the unchanged output is owed to the unknown mode and not to
        // mix 0.
        this->bench.setFloat(*m, kMix, 100.0f);
        EXPECT_EQ(this->bench.render(*m, in, 256), in) << "mode 9 passes";
    }
    for (int32_t mode : {0, 1, 2, 3}) {
        auto m = this->make(48000);
        m->setParameterInt(kMode, mode);
        this->bench.setFloat(*m, kOvertones, 6.0f);
        this->bench.setFloat(*m, kAmount, 8.0f);
        this->bench.prepare(*m);
        const std::vector<double> whole = this->bench.render(*m, in, 4096);
        EXPECT_TRUE(allFinite(whole));
        EXPECT_GT(peakAbs(whole), 0.01) << mode;
        for (int32_t block : {1, 7, 256}) {
            // Restarts the sweep and the filters; without it each render would go on from the last
            // one and could not equal whole. 8000 is no multiple of 7 or 256, so a short last
            // block is covered too.
            this->bench.prepare(*m);
            EXPECT_EQ(this->bench.render(*m, in, block), whole) << mode << " " << block;
        }
        // The values go to a running module with no prepare in between. Each id ends on -infinity,
        // which is what the next render works with.
        for (int32_t id : {kMinFrequency, kMinQ, kMaxFrequency, kMaxQ, kMix, kOvertones, kAmount})
            for (float bad : {std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY})
                this->bench.setFloat(*m, id, bad);
        m->setParameterInt(kFilterType, 7);
        EXPECT_TRUE(allFinite(this->bench.render(*m, in, 256)));
        std::vector<double> poisoned = in;
        poisoned[100] = std::numeric_limits<double>::quiet_NaN();
        poisoned[101] = INFINITY;
        // The output is not checked here: this pass only exposes the module's state to the bad
        // samples before the reload and prepare below.
        this->bench.render(*m, poisoned, 64);
        this->bench.load(*m, Image(112).putFloat(0, 300.0f).putFloat(8, 900.0f).putInt(16, mode)
                                 .putFloat(24, 2.0f).putFloat(28, 5.0f).putFloat(44, 100.0f).bytes);
        this->bench.prepare(*m);
        const std::vector<double> after = this->bench.render(*m, in, 256);
        EXPECT_TRUE(allFinite(after)) << mode;
        // Finite output alone could be silence, so the level shows that the filter works again.
        EXPECT_GT(peakAbs(after), 0.01) << mode;
    }
}

}  // namespace

TEST(WahEngines, FloatAndDoubleAgree)
{
    Bench<float, 0> f;
    Bench<double, 1> d;
    // Both engines get the same internal rate, so the sweep and the filter design advance alike
    // for each input sample.
    setInternalRate(f, 44100);
    setInternalRate(d, 44100);
    auto a = f.create("wah");
    auto b = d.create("wah");
    f.prepare(*a);
    d.prepare(*b);
    const std::vector<double> in = sine(20000, 330, 44100);
    const std::vector<double> x = f.render(*a, in, 256), y = d.render(*b, in, 256);
    double worst = 0;
    for (size_t k = 0; k < in.size(); ++k)
        worst = std::max(worst, std::fabs(x[k] - y[k]));
    EXPECT_LT(worst, 2e-3);
    // Keeps two silent outputs from passing, and puts the allowed difference below 2 % of the
    // peak.
    EXPECT_GT(peakAbs(x), 0.1);
}
