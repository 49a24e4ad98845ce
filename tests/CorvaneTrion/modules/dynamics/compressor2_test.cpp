// compressor2 on the module bench: its record, its static curve against the
// textbook (1 - 1/R)(L - Th), its attack and release against the one-pole
// coefficient exp(-1000 / (t fs)), its meter, and its behaviour on bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CorvaneTrion/modules/dynamics/compressor2.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using qvxPowerAmpBench::peak;
using qvxPowerAmpBench::pluck;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

template <typename E>
class Compressor2 : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    Bench<T, Q> bench;

    typename Bench<T, Q>::Owned prepared(float hostRate = 12000)
    {
        auto m = bench.create("compressor2");
        bench.setRate(hostRate);
        bench.prepare(*m);
        return m;
    }
    double fs() { return bench.internalRate(); }
    // A stereo DC of `a` in both channels: key 2a^2, level 20 log10(sqrt(2) a).
    double stereoDcGain(typename Bench<T, Q>::Module& m, double a, size_t n)
    {
        std::vector<double> l(n, a), r(n, a);
        bench.renderStereo(m, l, r, 256);
        return l.back() / a;
    }
};
TYPED_TEST_SUITE(Compressor2, Engines);

}  // namespace

TEST(Compressor2Record, DefaultsAndRoundTrip)
{
    Bench<float, 0> bench;
    auto m = bench.create("compressor2");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getStateSize(), 52);
    EXPECT_EQ(m->getCategory(), 1);
    Image golden(52);
    golden.putFloat(0, 10).putFloat(4, 100).putFloat(8, -24).putFloat(12, 4).putFloat(16, 0);
    const std::vector<uint8_t> rec = bench.record(*m);
    EXPECT_EQ(firstDifference(rec, golden.bytes), -1);
    const uint8_t head[16] = {0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0xc8, 0x42,
                              0x00, 0x00, 0xc0, 0xc1, 0x00, 0x00, 0x80, 0x40};
    EXPECT_TRUE(std::equal(head, head + 16, rec.begin()));

    // Reserved words travel unchanged; a reset keeps them, as stored programs expect.
    Image other(52);
    for (size_t k = 0; k < 52; ++k)
        other.bytes[k] = uint8_t(0x11 * (k % 13) + 3);
    EXPECT_EQ(bench.load(*m, other.bytes), 1);
    EXPECT_EQ(bench.record(*m), other.bytes);
    // A blob a byte too long or short for the record is refused untouched.
    std::vector<uint8_t> longer = golden.bytes;
    longer.push_back(0);
    EXPECT_EQ(bench.load(*m, longer), 0);
    EXPECT_EQ(bench.record(*m), other.bytes);
}

TEST(Compressor2Record, ParametersStoreRawAndReadSanitised)
{
    Bench<double, 1> bench;
    auto m = bench.create("compressor2");
    bench.setRate(12000);
    bench.prepare(*m);
    struct Row {
        int32_t id;
        size_t at;
    };
    for (const Row& r : {Row{compressor2Ids::kAttack, 0}, Row{compressor2Ids::kRelease, 4},
                         Row{compressor2Ids::kThreshold, 8}, Row{compressor2Ids::kCompression, 12},
                         Row{compressor2Ids::kOutputLevel, 16}}) {
        SCOPED_TRACE(r.id);
        EXPECT_TRUE(bench.setFloat(*m, r.id, 3.25f));
        EXPECT_EQ(bench.getFloat(*m, r.id), 3.25f);
        EXPECT_TRUE(bench.setFloat(*m, r.id, kNaN));
        Image rec(52);
        rec.bytes = bench.record(*m);
        EXPECT_TRUE(std::isnan(rec.floatAt(r.at)));  // the word keeps what was sent
        EXPECT_EQ(bench.getFloat(*m, r.id), 0.5f);   // and reads sanitised
    }
    bool answered = true;
    EXPECT_FALSE(bench.setFloat(*m, compressor2Ids::kGainReduction, 1.0f));
    EXPECT_FALSE(bench.setFloat(*m, 112, 1.0f));
    bench.getFloat(*m, 112, &answered);
    EXPECT_FALSE(answered);
}

TYPED_TEST(Compressor2, UnitSineSettlesAtTheDerivedGain)
{
    // Mean square of a unit sine in both channels is 1 (0 dB): the envelope
    // settles at 24 dB over the threshold, the gain at 10^(-18/20).
    auto m = this->prepared();
    const double fs = this->fs();
    const size_t n = size_t(fs);
    std::vector<double> l(n), r(n);
    for (size_t i = 0; i < n; ++i)
        l[i] = r[i] = std::sin(2 * M_PI * 1000 * double(i) / fs);
    std::vector<double> mono = l;
    this->bench.renderStereo(*m, l, r, 256);
    const double expected = std::pow(10.0, -18.0 / 20.0);
    EXPECT_NEAR(expected, 0.126, 5e-4);
    EXPECT_NEAR(peak(l, n - n / 10), expected, 0.003);
    EXPECT_EQ(l, r);
    // One channel counts its sample twice: the same gain.
    auto one = this->prepared();
    const std::vector<double> y = this->bench.render(*one, mono, 256);
    EXPECT_NEAR(peak(y, n - n / 10), expected, 0.003);
    // Meter: (R - 1) x envelope = 3 x 24 dB; the answer stays 0.
    bool answered = true;
    EXPECT_NEAR(this->bench.getFloat(*m, compressor2Ids::kGainReduction, &answered), 72.0, 0.5);
    EXPECT_FALSE(answered);
}

TYPED_TEST(Compressor2, StaticCurveIsTheTextbookOne)
{
    struct Row {
        float ratio, threshold;
        double level;  // dB of the detector's RMS key
    };
    const Row rows[] = {{4, -24, 0},  {4, -24, -12}, {4, -24, -30}, {2, -12, -3}, {10, -40, -10},
                        {1, -30, 0},  {0.5f, -20, -10}, {0, -20, -19.5}, {100, -6, 0}, {4, 0, -6}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.ratio << ":1 at " << r.threshold << " dB, level " << r.level);
        auto m = this->prepared();
        this->bench.setFloat(*m, compressor2Ids::kCompression, r.ratio);
        this->bench.setFloat(*m, compressor2Ids::kThreshold, r.threshold);
        const double a = std::pow(10.0, r.level / 20.0) / std::sqrt(2.0);
        const double g = this->stereoDcGain(*m, a, size_t(this->fs() * 2));
        const double R = std::max(double(r.ratio), 0.01);
        const double expectedDb = r.level > r.threshold ? -(1 - 1 / R) * (r.level - r.threshold) : 0.0;
        EXPECT_NEAR(20 * std::log10(g), expectedDb, 0.1);
    }
}

TYPED_TEST(Compressor2, AttackAndReleaseFollowTheirTimeConstants)
{
    // After the 5 ms detector has settled the envelope is a pure one-pole:
    // its distance to the target shrinks by exp(-1000 / (t fs)) per sample.
    auto m = this->prepared();
    const double fs = this->fs();
    this->bench.setFloat(*m, compressor2Ids::kAttack, 50.0f);
    this->bench.setFloat(*m, compressor2Ids::kRelease, 300.0f);
    const double a = 1.0 / std::sqrt(2.0);  // 0 dB key, 24 dB over the threshold
    const double target = 3 * 24.0;         // meter = (R - 1) x envelope
    auto meterAfter = [&](double level, double ms) {
        const size_t n = size_t(ms * fs / 1000);
        std::vector<double> l(n, level), r(n, level);
        this->bench.renderStereo(*m, l, r, 64);
        return double(this->bench.getFloat(*m, compressor2Ids::kGainReduction));
    };
    const double m1 = meterAfter(a, 100), m2 = meterAfter(a, 50);
    const double att = std::exp(-1000.0 / (50.0 * fs));
    EXPECT_NEAR((target - m2) / (target - m1), std::pow(att, 50 * fs / 1000), 2e-3);

    meterAfter(a, 500);
    const double r1 = meterAfter(0, 200), r2 = meterAfter(0, 100);
    const double rel = std::exp(-1000.0 / (300.0 * fs));
    EXPECT_NEAR(r2 / r1, std::pow(rel, 100 * fs / 1000), 2e-3);
}

TYPED_TEST(Compressor2, BlocksAndChannels)
{
    const std::vector<double> x = pluck(9000, 48000, 0.9);
    qvxPowerAmpBench::sameOutputForEveryBlockSize(this->bench, [&] { return this->prepared(); }, x);
    // Three channels: the third is left alone.
    auto m = this->prepared();
    std::vector<double> a = x, b = x, c = x;
    double* ch[3] = {a.data(), b.data(), c.data()};
    m->processDoubleBuffers(ch, int32_t(x.size()), 3);
    EXPECT_EQ(c, x);
    EXPECT_NE(a, x);
}

TYPED_TEST(Compressor2, BadKnobsAndBadAudioStayFinite)
{
    const std::vector<double> x = pluck(4800, 48000, 1.0);
    qvxPowerAmpBench::expectFiniteWithBadKnobs(
        this->bench, [&] { return this->prepared(); },
        {{compressor2Ids::kCompression, kNaN}, {compressor2Ids::kCompression, kInf}, {compressor2Ids::kCompression, -5},
         {compressor2Ids::kThreshold, -1e30f}, {compressor2Ids::kThreshold, kNaN}, {compressor2Ids::kAttack, 0},
         {compressor2Ids::kRelease, 0}, {compressor2Ids::kAttack, -kInf}, {compressor2Ids::kOutputLevel, kInf},
         {compressor2Ids::kOutputLevel, 1e30f}, {compressor2Ids::kOutputLevel, -3.4028235e38f}},
        x);
    // The silence level silences.
    auto quiet = this->prepared();
    this->bench.setFloat(*quiet, compressor2Ids::kOutputLevel, -3.4028235e38f);
    EXPECT_EQ(peak(this->bench.render(*quiet, x, 256)), 0.0);

    // NaN audio: the next preparation starts clean.
    auto m = this->prepared();
    std::vector<double> bad(512, std::numeric_limits<double>::quiet_NaN());
    this->bench.render(*m, bad, 256);
    this->bench.prepare(*m);
    auto fresh = this->prepared();
    EXPECT_EQ(this->bench.render(*m, x, 256), this->bench.render(*fresh, x, 256));
}

TEST(Compressor2Engines, AgreeAtOneRate)
{
    Bench<float, 0> floats;
    floats.setRate(48000);
    Bench<double, 1> doubles;
    doubles.setRate(12000);
    const std::vector<double> x = pluck(9600, 48000, 0.8);
    auto f = floats.create("compressor2");
    floats.prepare(*f);
    auto d = doubles.create("compressor2");
    doubles.prepare(*d);
    const std::vector<double> yf = floats.render(*f, x, 256), yd = doubles.render(*d, x, 256);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(yf[i], yd[i], 1e-5) << i;
}
