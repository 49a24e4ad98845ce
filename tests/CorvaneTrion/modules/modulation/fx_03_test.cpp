// The phaser module: its record and parameters, the swept chain held still
// against the analytic response of first-order allpass sections, the stereo
// lag, and the block and engine invariances.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "CorvaneTrion/modules/modulation/fx_03.h"
#include "engine/core/qvxEngineLock.h"
#include "tests/CorvaneTrion/modules/modulation/modulationTestSupport.h"

using namespace qvxModuleHarness;
using namespace modulationTest;
using namespace fx_03Ids;

namespace {

constexpr double kRate = 44100;

// One section y = -a u + s, s' = u + a y: H(z) = (z^-1 - a) / (1 - a z^-1).
std::complex<double> section(double a, double hz)
{
    const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * hz / kRate);
    return (z1 - a) / (1.0 - a * z1);
}

// The sweep's coefficient where the oscillator stands: (1 - e) / (1 + e),
// e the frequency at that point of the sweep over half the rate.
double coefficient(double from, double to, double c)
{
    const double e = (from + c * (to - from)) / (kRate / 2);
    return (1 - e) / (1 + e);
}

// Output over input level of a steady sine, once the chain has settled.
double gainAt(std::vector<double> out, const std::vector<double>& in)
{
    double a = 0, b = 0;
    for (size_t k = in.size() / 2; k < in.size(); ++k) {
        a += out[k] * out[k];
        b += in[k] * in[k];
    }
    return std::sqrt(a / b);
}

template <typename E>
class PhaserModuleTest : public ::testing::Test {
public:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Kind = fx_03<T, Q>;

    Bench<T, Q> bench;

    // At 44.1 kHz, the oscillator standing at phase 0, no feedback, the
    // given knobs; prepared.
    typename Bench<T, Q>::Owned still(std::initializer_list<std::pair<int32_t, float>> knobs)
    {
        setInternalRate(bench, kRate);
        auto m = bench.create("fx_03");
        EXPECT_TRUE(m);
        bench.setFloat(*m, kLfoRate, 0.0f);
        bench.setFloat(*m, kFeedback, 0.0f);
        for (auto [id, v] : knobs)
            bench.setFloat(*m, id, v);
        bench.prepare(*m);
        return m;
    }
    static Kind& kind(qvxcModuleCore<T, Q>& m) { return dynamic_cast<Kind&>(m); }
};
TYPED_TEST_SUITE(PhaserModuleTest, Engines);

TEST(PhaserRecord, DefaultsAreTheTableWordsAndBlobsRoundTrip)
{
    Bench<float, 0> bench;
    auto m = bench.create("fx_03");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getCategory(), 5);
    EXPECT_EQ(m->getStateSize(), 120);
    EXPECT_EQ(m->getDefaultProcessChannels(), 2);
    Image golden(120);
    golden.putFloat(0, 150.0f).putFloat(4, 1500.0f).putFloat(8, 1.0f).putFloat(12, 5.0f).putFloat(16, 7.0f);
    golden.putFloat(20, 5.0f).putInt(24, 2006).putFloat(36, 500.0f).putFloat(44, 0.35f).putInt(52, 3);
    EXPECT_EQ(firstDifference(bench.record(*m), golden.bytes), -1);

    std::vector<uint8_t> stored(120);
    for (size_t k = 0; k < stored.size(); ++k)
        stored[k] = uint8_t(k * 13 + 5);
    ASSERT_EQ(bench.load(*m, stored), 1);
    EXPECT_EQ(firstDifference(bench.record(*m), stored), -1);

    RecordingBoard board;
    EXPECT_EQ(m->fillTweakDialog(&board), 1);
    ASSERT_EQ(board.m_entries.size(), 1u);
    EXPECT_STREQ(board.m_entries[0].label.c_str(), "Color");
}

TYPED_TEST(PhaserModuleTest, ParametersStoreWhatTheyAreSentAndReadBackSanitised)
{
    using T = typename TypeParam::Sample;
    setInternalRate(this->bench, kRate);
    auto m = this->bench.create("fx_03");
    auto& p = this->kind(*m).m_phaser;
    // Before any prepare the setters work at 44100 Hz.
    ASSERT_TRUE(this->bench.setFloat(*m, kLfoRate, 2.0f));
    EXPECT_NEAR(double(p.m_phaseIncrement), 2 / 44100.0 * 6.283185, 1e-8);

    struct Case {
        int32_t id;
        float sent, readBack;
        size_t offset;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{kFromFrequency, 200.0f, 200.0f, 0}, {kToFrequency, 1800.0f, 1800.0f, 4},
                          {kLfoRate, 3.0f, 3.0f, 8},           {kFeedback, 10.0f, 10.0f, 12},
                          {kDepth, 4.0f, 4.0f, 16},            {kStereoWidth, 10.0f, 10.0f, 20},
                          {kFilterAmount, -16.0f, -16.0f, 40}, {kLfoRate, nan, 0.5f, 8},
                          {kFilterAmount, INFINITY, 0.5f, 40}};
    for (const Case& c : cases) {
        ASSERT_TRUE(this->bench.setFloat(*m, c.id, c.sent)) << c.id;
        EXPECT_FLOAT_EQ(this->bench.getFloat(*m, c.id), c.readBack) << c.id;
        const std::vector<uint8_t> r = this->bench.record(*m);
        EXPECT_EQ(std::memcmp(r.data() + c.offset, &c.sent, 4), 0) << "id " << c.id << " stores the value as sent";
    }
    EXPECT_EQ(p.m_feedback, T(9.5f) * T(0.1f));
    EXPECT_EQ(p.m_wet, T(0.4f));

    ASSERT_TRUE(this->bench.setBool(*m, kSine, false));
    EXPECT_EQ(qvxGetLEInt32(this->bench.record(*m).data() + 28), 1);
    EXPECT_FALSE(this->bench.getBool(*m, kSine));
    ASSERT_TRUE(this->bench.setBool(*m, kSine, true));
    EXPECT_EQ(qvxGetLEInt32(this->bench.record(*m).data() + 28), 0);
    EXPECT_TRUE(this->bench.getBool(*m, kSine));

    bool answered = true;
    this->bench.getFloat(*m, kFeedback + 1, &answered);
    EXPECT_FALSE(answered);
    EXPECT_FALSE(this->bench.setFloat(*m, kLfoRate + 1, 1.0f));
}

// Held at phase 0 the sine sweep sits half way between from and to: six
// sections of one coefficient, mixed half and half with the dry signal, cancel
// where each turns the phase by -pi/2 (cos w = a).
TYPED_TEST(PhaserModuleTest, SineSweepHeldStillIsSixAllpassSectionsMixedWithTheDrySignal)
{
    const double a = coefficient(150, 1500, 0.5);
    const double notch = std::acos(a) * kRate / (2 * M_PI);
    for (double hz : {notch, 0.5 * notch, 2 * notch, 3000.0}) {
        auto m = this->still({{kDepth, 5.0f}});
        const std::vector<double> in = sine(8820, hz, kRate);
        const double expected = std::abs(0.5 + 0.5 * std::pow(section(a, hz), 6));
        EXPECT_NEAR(gainAt(this->bench.render(*m, in, 256), in), expected, 2e-3) << hz;
    }
    auto m = this->still({{kDepth, 0.0f}});
    std::vector<double> in = sine(3000, 440, kRate);
    for (double& v : in)
        v = double(typename TypeParam::Sample(v));
    EXPECT_EQ(this->bench.render(*m, in, 256), in) << "depth 0 passes the signal exactly";
}

// RAMP: the second group of three sections runs 3.1415 behind the first. At
// phase 0 the first group's window is closed (it passes its input) and the
// second's is open with its ramp half way: the wet signal is half the input
// and half three sections at the middle coefficient.
TYPED_TEST(PhaserModuleTest, RampVoicesRunHalfACycleApart)
{
    const double psi = 6.283185 - 3.1415;
    const double a = coefficient(150, 1500, psi / 6.283185);
    for (double hz : {300.0, 1200.0, 5000.0}) {
        auto m = this->still({{kDepth, 10.0f}});
        this->bench.setBool(*m, kSine, false);
        const std::vector<double> in = sine(8820, hz, kRate);
        const double expected = std::abs(0.5 + 0.5 * std::pow(section(a, hz), 3));
        EXPECT_NEAR(gainAt(this->bench.render(*m, in, 256), in), expected, 2e-3) << hz;
    }
}

TYPED_TEST(PhaserModuleTest, StereoWidthLagsTheSecondChannel)
{
    for (float width : {10.0f, 0.0f, 5.0f}) {
        auto m = this->still({{kLfoRate, 1.0f}, {kStereoWidth, width}});
        auto& p = this->kind(*m).m_phaser;
        this->bench.render(*m, std::vector<double>(1000, 0.1), 100); // mono first: the switch re-derives the lag
        std::vector<double> l(1, 0.1), r(1, 0.1);
        this->bench.renderStereo(*m, l, r, 1);
        double lag = double(p.m_phase[0] - p.m_phase[1]);
        if (lag < 0)
            lag += 6.283185;
        EXPECT_NEAR(lag, double(width) / 10 * 1.5707963, 2e-6) << width;
    }
}

TYPED_TEST(PhaserModuleTest, BlocksDamagedValuesAndRecovery)
{
    for (bool sine : {true, false}) {
        setInternalRate(this->bench, 48000);
        auto m = this->bench.create("fx_03");
        this->bench.setBool(*m, kSine, sine);
        this->bench.prepare(*m);
        const std::vector<double> in = modulationTest::sine(12000, 196, 48000);
        const std::vector<double> whole = this->bench.render(*m, in, 4096);
        EXPECT_TRUE(allFinite(whole));
        EXPECT_GT(peakAbs(whole), 0.05);
        for (int32_t block : {1, 7, 256}) {
            this->bench.prepare(*m);
            EXPECT_EQ(this->bench.render(*m, in, block), whole) << block;
        }

        for (int32_t id : {kFromFrequency, kToFrequency, kLfoRate, kFeedback, kDepth, kStereoWidth, kFilterAmount})
            for (float bad : {std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY, 1e30f, -1e30f})
                this->bench.setFloat(*m, id, bad);
        this->bench.render(*m, in, 256);
        this->bench.render(*m, std::vector<double>(300, std::numeric_limits<double>::quiet_NaN()), 64);
        Image stored(120);
        stored.putFloat(0, 150.0f).putFloat(4, 1500.0f).putFloat(8, 1.0f).putFloat(16, 5.0f).putFloat(32, 1e6f);
        stored.putInt(28, sine ? 0 : 1).putFloat(36, 500.0f).putFloat(44, 0.35f).putInt(52, 3);
        this->bench.load(*m, stored.bytes);
        this->bench.prepare(*m);
        const std::vector<double> after = this->bench.render(*m, in, 256);
        EXPECT_TRUE(allFinite(after)) << sine;
        EXPECT_GT(peakAbs(after), 0.05);
    }
    // A waveform word of neither kind passes the signal.
    setInternalRate(this->bench, 48000);
    auto m = this->bench.create("fx_03");
    std::vector<uint8_t> r = this->bench.record(*m);
    qvxPutLEInt32(r.data() + 28, 9);
    this->bench.load(*m, r);
    this->bench.prepare(*m);
    const std::vector<double> in = {0.25, -0.5, 0.125};
    EXPECT_EQ(this->bench.render(*m, in, 3), in);
}

// The sweep's setters through the typed setters fill the spare table off the
// lock and swap it in under it (the table in use is the spare one filled
// before, the one it replaced is the spare now); the module plays, sample for
// sample, as one whose table was filled in place under the lock.
TYPED_TEST(PhaserModuleTest, SweepSettersTakeATableFilledOffTheLock)
{
    setInternalRate(this->bench, 48000);
    auto viaSetter = this->bench.create("fx_03");
    auto inPlace = this->bench.create("fx_03");
    this->bench.prepare(*viaSetter);
    this->bench.prepare(*inPlace);
    auto& p = this->kind(*viaSetter).m_phaser;
    const std::vector<double> in = modulationTest::sine(4800, 196, 48000);
    EXPECT_EQ(this->bench.render(*viaSetter, in, 64), this->bench.render(*inPlace, in, 64));
    struct Change {
        int32_t id;
        float f;
        bool b;
    };
    for (Change c : {Change{kSine, 0.0f, false}, Change{kFromFrequency, 300.0f, false},
                     Change{kToFrequency, 3200.0f, false}, Change{kSine, 0.0f, true},
                     Change{kFromFrequency, 80.0f, false}}) {
        SCOPED_TRACE(c.id);
        const auto* spare = p.m_stagedLut.rows[0].data;
        const auto* used = p.m_coefficientLut.rows[0].data;
        if (c.id == kSine)
            viaSetter->setParameterBool(c.id, c.b);
        else
            viaSetter->setParameterFloat(c.id, c.f);
        EXPECT_EQ(p.m_coefficientLut.rows[0].data, spare) << "the table was filled under the lock";
        EXPECT_EQ(p.m_stagedLut.rows[0].data, used);
        EXPECT_FALSE(p.m_bStaged);
        {
            qvxEngineLock lock(&this->bench.engine());
            inPlace->setParameter(c.id, c.f, 0, c.b);
        }
        EXPECT_EQ(this->bench.render(*viaSetter, in, 64), this->bench.render(*inPlace, in, 64));
    }
}

}  // namespace

TEST(PhaserEngines, FloatAndDoubleAgree)
{
    Bench<float, 0> f;
    Bench<double, 1> d;
    setInternalRate(f, 44100);
    setInternalRate(d, 44100);
    auto a = f.create("fx_03");
    auto b = d.create("fx_03");
    f.prepare(*a);
    d.prepare(*b);
    const std::vector<double> in = sine(20000, 330, 44100);
    const std::vector<double> x = f.render(*a, in, 256), y = d.render(*b, in, 256);
    double worst = 0;
    for (size_t k = 0; k < in.size(); ++k)
        worst = std::max(worst, std::fabs(x[k] - y[k]));
    EXPECT_LT(worst, 1e-3);
}
