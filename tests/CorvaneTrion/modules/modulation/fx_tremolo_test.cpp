// The tremolo module: its record and parameters, the digital gain measured on
// a steady input against the sine table's values, the stereo start, silence
// after the input stops in tube mode, and the block and engine invariances.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/modulation/fx_tremolo.h"
#include "tests/CorvaneTrion/modules/modulation/modulationTestSupport.h"

using namespace qvxModuleHarness;
using namespace modulationTest;
using namespace fx_tremoloIds;

namespace {

template <typename E>
class TremoloModuleTest : public ::testing::Test {
public:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Kind = fx_tremolo<T, Q>;

    Bench<T, Q> bench;

    // A digital tremolo at 44.1 kHz with the given knobs, prepared.
    typename Bench<T, Q>::Owned digital(std::initializer_list<std::pair<int32_t, float>> knobs = {})
    {
        setInternalRate(bench, 44100);
        auto m = bench.create("fx_tremolo");
        EXPECT_TRUE(m);
        bench.setBool(*m, kTubeSwitch, false);
        for (auto [id, v] : knobs)
            bench.setFloat(*m, id, v);
        bench.prepare(*m);
        return m;
    }
    static Kind& kind(qvxcModuleCore<T, Q>& m) { return dynamic_cast<Kind&>(m); }
};
TYPED_TEST_SUITE(TremoloModuleTest, Engines);

TEST(TremoloRecord, DefaultsAreTheTableWordsAndBlobsRoundTrip)
{
    Bench<float, 0> bench;
    auto m = bench.create("fx_tremolo");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getCategory(), 5);
    EXPECT_EQ(m->getStateSize(), 104);
    Image golden(104);
    golden.putFloat(0, 6.0f).putFloat(4, 7.0f).putInt(20, 2006);
    EXPECT_EQ(firstDifference(bench.record(*m), golden.bytes), -1);

    std::vector<uint8_t> stored(104);
    for (size_t k = 0; k < stored.size(); ++k)
        stored[k] = uint8_t(k * 29 + 3);
    ASSERT_EQ(bench.load(*m, stored), 1);
    EXPECT_EQ(firstDifference(bench.record(*m), stored), -1);
}

TYPED_TEST(TremoloModuleTest, ParametersStoreWhatTheyAreSentAndReadBackSanitised)
{
    using T = typename TypeParam::Sample;
    setInternalRate(this->bench, 44100);
    auto m = this->bench.create("fx_tremolo");
    auto& t = this->kind(*m);
    // Before any prepare the setters work at 44100 Hz, from the record.
    EXPECT_NEAR(double(t.m_pTremolo->m_increment), 6 * 256 / 44100.0, 1e-7);

    struct Case {
        int32_t id;
        float sent, readBack;
        size_t offset;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{kTremoloSpeed, 4.5f, 4.5f, 0},  {kTremoloDepth, 3.0f, 3.0f, 4},
                          {kSpeedUp, 10.0f, 10.0f, 8},     {kSpeedDown, 2.0f, 2.0f, 12},
                          {kTremoloSpeed, nan, 0.5f, 0},   {kSpeedDown, -INFINITY, 0.5f, 12},
                          {kTremoloDepth, 1e-41f, 0.0f, 4}};
    for (const Case& c : cases) {
        ASSERT_TRUE(this->bench.setFloat(*m, c.id, c.sent)) << c.id;
        EXPECT_FLOAT_EQ(this->bench.getFloat(*m, c.id), c.readBack) << c.id;
        const std::vector<uint8_t> r = this->bench.record(*m);
        EXPECT_EQ(std::memcmp(r.data() + c.offset, &c.sent, 4), 0) << "id " << c.id << " stores the value as sent";
    }
    EXPECT_NEAR(double(t.m_pTremolo->m_increment), 0.5 * 256 / 44100.0, 1e-7);
    EXPECT_EQ(t.m_pTremolo->m_speedUp, T(10) + T(1.1f));

    ASSERT_TRUE(this->bench.setBool(*m, kTubeSwitch, false));
    EXPECT_FALSE(this->bench.getBool(*m, kTubeSwitch));
    EXPECT_EQ(qvxGetLEInt32(this->bench.record(*m).data() + 20), 0);
    ASSERT_TRUE(this->bench.setBool(*m, kTubeSwitch, true));
    EXPECT_EQ(qvxGetLEInt32(this->bench.record(*m).data() + 20), 2006);

    bool answered = true;
    this->bench.getFloat(*m, kTremoloSpeed + 1, &answered);
    EXPECT_FALSE(answered);
    EXPECT_FALSE(this->bench.setFloat(*m, kTubeSwitch + 1, 1.0f));
}

// On a steady input of 1 the digital output is the gain itself:
// 1 - k (1 - (1 + sin) / 2), between 1 and 1 - k, k = depth / 10 from a
// prepare and from the knob alike.
TYPED_TEST(TremoloModuleTest, DigitalGainOnASteadyInput)
{
    const std::vector<double> dc(3 * 7350 + 10, 1.0);
    {
        auto m = this->digital();
        const std::vector<double> g = this->bench.render(*m, dc, 256);
        EXPECT_NEAR(*std::min_element(g.begin(), g.end()), 0.3, 1e-5);
        EXPECT_NEAR(*std::max_element(g.begin(), g.end()), 1.0, 1e-5);
        // Falling through the middle once a period: 44100 / 6 samples apart.
        std::vector<size_t> down;
        for (size_t k = 1; k < g.size(); ++k)
            if (g[k - 1] >= 0.65 && g[k] < 0.65)
                down.push_back(k);
        ASSERT_EQ(down.size(), 3u);
        EXPECT_NEAR(double(down[1] - down[0]), 7350.0, 2.0);
        EXPECT_NEAR(double(down[2] - down[1]), 7350.0, 2.0);

        this->bench.setFloat(*m, kTremoloDepth, 4.0f);
        const std::vector<double> knob = this->bench.render(*m, dc, 256);
        EXPECT_NEAR(*std::min_element(knob.begin(), knob.end()), 0.6, 1e-5);
    }
    {
        auto m = this->digital({{kTremoloSpeed, 0.0f}});
        const std::vector<double> g = this->bench.render(*m, std::vector<double>(500, 1.0), 64);
        for (double v : g)
            ASSERT_NEAR(v, 0.65, 1e-6);
    }
    {
        // Both halves steepened by 11.1: the gain moves during 1 / 11.1 of
        // the period and holds at 1 or the trough in between.
        auto m = this->digital({{kSpeedUp, 10.0f}, {kSpeedDown, 10.0f}, {kTremoloDepth, 10.0f}});
        const std::vector<double> g = this->bench.render(*m, dc, 256);
        size_t moving = 0;
        for (size_t k = 7350; k < 2 * 7350; ++k)
            moving += g[k] > 1e-4 && g[k] < 1 - 1e-4;
        EXPECT_NEAR(double(moving) / 7350, 1 / 11.1, 0.005);
        EXPECT_NEAR(*std::min_element(g.begin(), g.end()), 0.0, 1e-5);
    }
    {
        auto m = this->digital({{kTremoloDepth, 0.0f}});
        // The engine's own samples pass exactly.
        std::vector<double> in = sine(3000, 440, 44100);
        for (double& v : in)
            v = double(typename TypeParam::Sample(v));
        EXPECT_EQ(this->bench.render(*m, in, 256), in);
    }
}

TYPED_TEST(TremoloModuleTest, StereoStartsInStepAndTubeModeColoursEvenAtDepthZero)
{
    auto m = this->digital();
    this->bench.render(*m, std::vector<double>(1000, 1.0), 100);
    std::vector<double> l(3000, 1.0), r(3000, 1.0);
    this->bench.renderStereo(*m, l, r, 256);
    EXPECT_EQ(l, r);

    setInternalRate(this->bench, 48000);
    auto t = this->bench.create("fx_tremolo");
    this->bench.setFloat(*t, kTremoloDepth, 0.0f);
    this->bench.prepare(*t);
    const std::vector<double> in = sine(4800, 110, 48000);
    const std::vector<double> out = this->bench.render(*t, in, 256);
    EXPECT_TRUE(allFinite(out));
    EXPECT_GT(peakAbs(out, 2400), 0.01);
    double diff = 0;
    for (size_t k = 0; k < in.size(); ++k)
        diff = std::max(diff, std::fabs(out[k] - in[k]));
    EXPECT_GT(diff, 1e-3);
}

TYPED_TEST(TremoloModuleTest, TubeModeFallsSilentWhenTheInputStops)
{
    // The swinging bias alone moves the triode's output at the rate; none of
    // it may leave on silence, or the chain never idles. Deep and fast, so
    // that the swing is as large as the knobs make it.
    setInternalRate(this->bench, 44100);
    auto t = this->bench.create("fx_tremolo");
    this->bench.setFloat(*t, kTremoloDepth, 10.0f);
    this->bench.setFloat(*t, kTremoloSpeed, 11.7f);
    this->bench.prepare(*t);
    std::vector<double> in = sine(22050, 110, 44100);
    in.resize(in.size() + 44100, 0.0);
    const std::vector<double> out = this->bench.render(*t, in, 256);
    // Still a tremolo while the tone plays.
    EXPECT_GT(peakAbs(std::vector<double>(out.begin(), out.begin() + 22050), 0), 0.1);
    // Half a second after the tone only the triode's own settling is left,
    // far below the -80 dB at which the engine lets a chain idle (the bias
    // alone left about -70 dBFS at the rate).
    const std::vector<double> after(out.begin() + 22050 + 22050, out.end());
    EXPECT_LT(peakAbs(after, 0), 1e-5);
}

TYPED_TEST(TremoloModuleTest, BlocksDamagedValuesAndRecovery)
{
    for (bool tube : {false, true}) {
        setInternalRate(this->bench, 48000);
        auto m = this->bench.create("fx_tremolo");
        this->bench.setBool(*m, kTubeSwitch, tube);
        this->bench.prepare(*m);
        const std::vector<double> in = sine(12000, 196, 48000);
        const std::vector<double> whole = this->bench.render(*m, in, 4096);
        EXPECT_TRUE(allFinite(whole));
        EXPECT_GT(peakAbs(whole), 0.05);
        for (int32_t block : {1, 7, 256}) {
            this->bench.prepare(*m);
            EXPECT_EQ(this->bench.render(*m, in, block), whole) << block << " tube " << tube;
        }

        for (int32_t id : {kTremoloDepth, kTremoloSpeed, kSpeedUp, kSpeedDown})
            for (float bad : {std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY, 1e30f, -1e30f})
                this->bench.setFloat(*m, id, bad);
        EXPECT_TRUE(allFinite(this->bench.render(*m, in, 256)));
        this->bench.render(*m, std::vector<double>(300, std::numeric_limits<double>::quiet_NaN()), 64);
        this->bench.load(*m, Image(104).putInt(20, tube ? 2006 : 0).bytes);
        this->bench.prepare(*m);
        const std::vector<double> after = this->bench.render(*m, in, 256);
        EXPECT_TRUE(allFinite(after)) << tube;
        EXPECT_GT(peakAbs(after), 0.05);
    }
}

}  // namespace

// The two engines at the same rate give the same digital samples.
TEST(TremoloEngines, FloatAndDoubleAgree)
{
    Bench<float, 0> f;
    Bench<double, 1> d;
    setInternalRate(f, 44100);
    setInternalRate(d, 44100);
    auto a = f.create("fx_tremolo");
    auto b = d.create("fx_tremolo");
    f.setBool(*a, kTubeSwitch, false);
    d.setBool(*b, kTubeSwitch, false);
    f.prepare(*a);
    d.prepare(*b);
    const std::vector<double> in = sine(20000, 330, 44100);
    const std::vector<double> x = f.render(*a, in, 256), y = d.render(*b, in, 256);
    double worst = 0;
    for (size_t k = 0; k < in.size(); ++k)
        worst = std::max(worst, std::fabs(x[k] - y[k]));
    // the float engine's oscillator phase drifts by its rounding
    EXPECT_LT(worst, 5e-4);
}
