// The vibrato module: its record and parameters, the digital path against a
// delay and two low passes built here, the hold after an attack, and the
// block and engine invariances.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/modulation/vibrato.h"
#include "tests/CorvaneTrion/modules/modulation/modulationTestSupport.h"

using namespace qvxModuleHarness;
using namespace modulationTest;
using namespace vibratoIds;

namespace {

template <typename E>
class VibratoModuleTest : public ::testing::Test {
public:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Kind = vibrato<T, Q>;

    Bench<T, Q> bench;

    typename Bench<T, Q>::Owned make(double rate)
    {
        setInternalRate(bench, rate);
        auto m = bench.create("vibrato");
        EXPECT_TRUE(m);
        return m;
    }
    static Kind& kind(qvxcModuleCore<T, Q>& m) { return dynamic_cast<Kind&>(m); }
};
TYPED_TEST_SUITE(VibratoModuleTest, Engines);

TEST(VibratoRecord, DefaultsAreTheGoldenBytesAndBlobsRoundTrip)
{
    Bench<float, 0> bench;
    auto m = bench.create("vibrato");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getCategory(), 5);
    EXPECT_EQ(m->getStateSize(), 64);
    Image golden(64);
    const uint8_t head[16] = {0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x40, 0x40,
                              0x00, 0x00, 0x00, 0x00, 0xd6, 0x07, 0x00, 0x00};
    std::copy(std::begin(head), std::end(head), golden.bytes.begin());
    EXPECT_EQ(firstDifference(bench.record(*m), golden.bytes), -1);

    // Every byte, reserved ones included, comes back as it was loaded.
    std::vector<uint8_t> stored(64);
    for (size_t k = 0; k < stored.size(); ++k)
        stored[k] = uint8_t(k * 37 + 11);
    ASSERT_EQ(bench.load(*m, stored), 1);
    EXPECT_EQ(firstDifference(bench.record(*m), stored), -1);
}

TYPED_TEST(VibratoModuleTest, ParametersStoreWhatTheyAreSentAndReadBackSanitised)
{
    auto m = this->make(44100);
    auto& v = this->kind(*m);
    // Before any prepare the setters work at the line's 44100 Hz.
    EXPECT_NEAR(double(v.m_pVibrato->m_depthFactor), 0.144, 1e-6);
    EXPECT_NEAR(double(v.m_pVibrato->m_increment), 3 * 256 / 44100.0, 1e-7);

    struct Case {
        int32_t id;
        float sent, readBack;
        size_t offset;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{kSpeed, 7.5f, 7.5f, 0}, {kDepth, 10.0f, 10.0f, 4}, {kDelay, 5.0f, 5.0f, 8},
                          {kSpeed, nan, 0.5f, 0},  {kDepth, INFINITY, 0.5f, 4}, {kDelay, 1e-40f, 0.0f, 8}};
    for (const Case& c : cases) {
        ASSERT_TRUE(this->bench.setFloat(*m, c.id, c.sent)) << c.id;
        EXPECT_FLOAT_EQ(this->bench.getFloat(*m, c.id), c.readBack) << c.id;
        std::vector<uint8_t> r = this->bench.record(*m);
        float stored;
        std::memcpy(&stored, r.data() + c.offset, 4);
        EXPECT_TRUE(std::memcmp(&stored, &c.sent, 4) == 0) << "id " << c.id << " stores the value as sent";
    }
    EXPECT_NEAR(double(v.m_pVibrato->m_increment), 0.5 * 256 / 44100.0, 1e-7);

    ASSERT_TRUE(this->bench.setBool(*m, kTubeSwitch, false));
    EXPECT_FALSE(this->bench.getBool(*m, kTubeSwitch));
    EXPECT_EQ(this->bench.record(*m)[12], 0);
    ASSERT_TRUE(this->bench.setBool(*m, kTubeSwitch, true));
    EXPECT_TRUE(this->bench.getBool(*m, kTubeSwitch));

    bool answered = true;
    this->bench.getFloat(*m, kSpeed - 1, &answered);
    EXPECT_FALSE(answered);
    EXPECT_FALSE(this->bench.setFloat(*m, kDelay + 1, 1.0f));
}

// Digital mode, depth 10, speed 0: the oscillator stands at the table's 0, so
// the module is a fixed delay of 0.45 x 0.6 of the 25 ms line between the two
// anti-alias low passes (0.375 fs, Q 0.7).
TYPED_TEST(VibratoModuleTest, DigitalStandingDelayIsTheInterpolatedDelayBetweenTwoLowPasses)
{
    for (double rate : {44100.0, 96000.0}) {
        auto m = this->make(rate);
        ASSERT_EQ(double(this->bench.internalRate()), rate);
        this->bench.setBool(*m, kTubeSwitch, false);
        this->bench.setFloat(*m, kDepth, 10.0f);
        this->bench.setFloat(*m, kSpeed, 0.0f);
        this->bench.prepare(*m);

        const size_t n = 4000;
        const std::vector<double> out = this->bench.render(*m, click(n), 256);

        const double d = std::floor(rate / 40) * double(0.45f) * 0.6;
        if (rate == 44100.0) {
            EXPECT_NEAR(d, 297.5, 0.05);
        }
        Biquad a = Biquad::lowPass(rate, 0.375 * rate, 0.7), b = a;
        std::vector<double> h(n);
        for (size_t k = 0; k < n; ++k)
            h[k] = b(a(k == 0 ? 1.0 : 0.0));
        const size_t whole = size_t(d);
        const double frac = d - double(whole);
        double worst = 0;
        for (size_t k = 0; k < n; ++k) {
            const double e0 = k >= whole ? h[k - whole] : 0.0;
            const double e1 = k >= whole + 1 ? h[k - whole - 1] : 0.0;
            worst = std::max(worst, std::fabs(out[k] - ((1 - frac) * e0 + frac * e1)));
        }
        EXPECT_LT(worst, 2e-4) << rate;
        EXPECT_GT(peakAbs(out), 0.3);
    }
}

// With "Delay" at 0.01 or more the oscillator crawls after a prepare until an
// attack has been seen, then climbs back to full speed by 1.0001^((11 - delay)
// / 2) per 44100th of a second: ln 1000 / that exponent's log.
TYPED_TEST(VibratoModuleTest, AfterAnAttackTheSpeedRecoversInTheDelaysTime)
{
    const double rate = 44100;
    for (float delay : {0.01f, 5.0f, 10.0f}) {
        auto m = this->make(rate);
        auto& v = this->kind(*m);
        this->bench.setBool(*m, kTubeSwitch, false);
        this->bench.setFloat(*m, kDelay, delay);
        this->bench.prepare(*m);

        this->bench.render(*m, std::vector<double>(4410, 0.0), 64);
        EXPECT_FLOAT_EQ(float(v.m_pVibrato->m_speed[0]), 0.001f) << "waits for the first attack";

        // A burst, then silence, in blocks of 64 counted from the burst's
        // start. The burst leaving the 100 ms peak window may count as an
        // attack too: the climb is timed from the last drop.
        const double expected = std::log(1000.0) / ((11 - double(delay)) * 0.5 * std::log(double(1.0001f)));
        std::vector<double> in = sine(882, 440, rate);
        in.resize(size_t(3 * expected), 0.0);
        size_t climbing = 0, full = 0;
        double before = 1;
        for (size_t at = 0; at + 64 <= in.size() && !full; at += 64) {
            this->bench.render(*m, std::vector<double>(in.begin() + long(at), in.begin() + long(at + 64)), 64);
            const double speed = double(v.m_pVibrato->m_speed[0]);
            if (speed < before)
                climbing = at + 64;
            else if (climbing && speed == 1)
                full = at + 64;
            before = speed;
        }
        ASSERT_GT(full, 0u) << delay;
        EXPECT_NEAR(double(full - climbing), expected, 0.01 * expected + 128) << delay;
    }
}

TYPED_TEST(VibratoModuleTest, DelayBelowTheThresholdRunsAtFullSpeedFromThePrepare)
{
    auto m = this->make(44100);
    auto& v = this->kind(*m);
    this->bench.prepare(*m);
    this->bench.render(*m, sine(2000, 220, 44100), 100);
    EXPECT_EQ(double(v.m_pVibrato->m_speed[0]), 1.0);
}

TYPED_TEST(VibratoModuleTest, BlocksStereoRestartsAndDamagedValues)
{
    auto m = this->make(48000);
    auto& v = this->kind(*m);
    this->bench.setFloat(*m, kDelay, 2.0f);
    this->bench.prepare(*m);
    const std::vector<double> in = sine(12000, 196, 48000);
    const std::vector<double> whole = this->bench.render(*m, in, 4096);
    EXPECT_TRUE(allFinite(whole));
    EXPECT_GT(peakAbs(whole), 0.05);
    for (int32_t block : {1, 7, 256}) {
        this->bench.prepare(*m);
        const std::vector<double> out = this->bench.render(*m, in, block);
        double worst = 0;
        for (size_t k = 0; k < in.size(); ++k)
            worst = std::max(worst, std::fabs(out[k] - whole[k]));
        EXPECT_EQ(worst, 0.0) << block;
    }

    // A switch to stereo restarts the lines, channel 1 half a cycle later
    // (both at full speed, so that they stay apart by that).
    this->bench.setFloat(*m, kDelay, 0.0f);
    std::vector<double> l(512, 0.1), r(512, 0.1);
    this->bench.renderStereo(*m, l, r, 512);
    EXPECT_EQ(v.m_pVibrato->m_channelCount, 2);
    EXPECT_NEAR(double(v.m_pVibrato->m_phase[1] - v.m_pVibrato->m_phase[0]), 128.0, 1.0);

    // Damaged knobs and audio stay finite; the next prepare is sound again.
    for (int32_t id : {kSpeed, kDepth, kDelay})
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY, 1e30f, -1e30f})
            this->bench.setFloat(*m, id, bad);
    EXPECT_TRUE(allFinite(this->bench.render(*m, in, 256)));
    this->bench.load(*m, std::vector<uint8_t>(64, 0xff));
    this->bench.prepare(*m);
    EXPECT_TRUE(allFinite(this->bench.render(*m, in, 256)));

    auto n = this->make(48000);
    this->bench.prepare(*n);
    std::vector<double> poisoned(600, std::numeric_limits<double>::quiet_NaN());
    this->bench.render(*n, poisoned, 64);
    this->bench.prepare(*n);
    const std::vector<double> after = this->bench.render(*n, in, 4096);
    EXPECT_TRUE(allFinite(after));
    EXPECT_GT(peakAbs(after), 0.05);
}

}  // namespace

// The two engines at the same rate give the same samples in digital mode, to
// float precision. (The tube mode's triode differs between the engines by
// itself.)
TEST(VibratoEngines, FloatAndDoubleAgree)
{
    Bench<float, 0> f;
    Bench<double, 1> d;
    setInternalRate(f, 44100);
    setInternalRate(d, 44100);
    auto a = f.create("vibrato");
    auto b = d.create("vibrato");
    f.setBool(*a, kTubeSwitch, false);
    d.setBool(*b, kTubeSwitch, false);
    f.prepare(*a);
    d.prepare(*b);
    const std::vector<double> in = sine(8000, 330, 44100);
    const std::vector<double> x = f.render(*a, in, 256), y = d.render(*b, in, 256);
    double worst = 0;
    for (size_t k = 0; k < in.size(); ++k)
        worst = std::max(worst, std::fabs(x[k] - y[k]));
    EXPECT_LT(worst, 1e-3);
    EXPECT_GT(peakAbs(x), 0.3);
}
