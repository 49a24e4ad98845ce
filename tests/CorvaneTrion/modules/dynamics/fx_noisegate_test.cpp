// fx_noisegate on the module bench: its record, its preparation (smoothing
// and threshold levels from their formulas), its tables against the cookbook
// curves, the gates on silence and on loud signals, Learn, the audition, and
// bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

#include "CorvaneTrion/modules/dynamics/fx_noisegate.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"

using namespace qvxModuleHarness;
using qvxPowerAmpBench::peak;
using qvxPowerAmpBench::pluck;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// |H| of a normalised biquad b0 b1 b2 a1 a2 at f.
template <typename T>
double magnitude(const T* k, double f, double fs)
{
    const std::complex<double> z1 = std::polar(1.0, -2 * M_PI * f / fs), z2 = z1 * z1;
    return std::abs((double(k[0]) + double(k[1]) * z1 + double(k[2]) * z2) /
                    (1.0 + double(k[3]) * z1 + double(k[4]) * z2));
}

// The cookbook peaking equaliser's magnitude (gain dB, centre f0, Q).
double peakingMagnitude(double dB, double f0, double q, double f, double fs)
{
    const double A = std::pow(10.0, dB / 40), w0 = 2 * M_PI * f0 / fs, alpha = std::sin(w0) / (2 * q);
    const double c = std::cos(w0);
    const double k[5] = {(1 + alpha * A) / (1 + alpha / A), -2 * c / (1 + alpha / A),
                         (1 - alpha * A) / (1 + alpha / A), -2 * c / (1 + alpha / A),
                         (1 - alpha / A) / (1 + alpha / A)};
    return magnitude(k, f, fs);
}

template <typename E>
class NoiseGate : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Kind = fx_noisegate<T, Q>;
    Bench<T, Q> bench;

    // A host rate whose internal rate is `rate` in this engine.
    typename Bench<T, Q>::Owned prepared(float rate = 44100)
    {
        auto m = bench.create("fx_noisegate");
        bench.setRate(Q == 1 ? rate / 4 : rate);
        bench.prepare(*m);
        EXPECT_EQ(bench.internalRate(), rate);
        return m;
    }
    static Kind& kind(typename Bench<T, Q>::Module& m) { return dynamic_cast<Kind&>(m); }
};
TYPED_TEST_SUITE(NoiseGate, Engines);

}  // namespace

TEST(NoiseGateRecord, DefaultsAndStateReset)
{
    Bench<float, 0> bench;
    auto m = bench.create("fx_noisegate");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getStateSize(), 176);
    EXPECT_EQ(m->getCategory(), 5);
    Image golden(176);
    golden.putFloat(0, 10).putFloat(4, 1).putFloat(8, 1).putFloat(12, 3500);
    for (size_t at = 16; at < 32; at += 4)
        golden.putFloat(at, 2);
    golden.putFloat(32, -16).putFloat(36, -16).putFloat(40, -16).putFloat(44, 0);
    EXPECT_EQ(firstDifference(bench.record(*m), golden.bytes), -1);

    Image other(176);
    for (size_t k = 0; k < 176; ++k)
        other.bytes[k] = uint8_t(k * 3 + 9);
    EXPECT_EQ(bench.load(*m, other.bytes), 1);
    EXPECT_EQ(bench.record(*m), other.bytes);
    m->resetPreset();
    std::vector<uint8_t> expected = golden.bytes;
    std::copy(other.bytes.begin() + 48, other.bytes.end(), expected.begin() + 48);
    EXPECT_EQ(bench.record(*m), expected);
}

TYPED_TEST(NoiseGate, SmoothingAndThresholdLevelsFromTheirFormulas)
{
    for (float fs : {44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(fs);
        auto m = this->prepared(fs);
        auto& k = this->kind(*m);
        for (int j = 0; j < 4; ++j) {
            const double c = j == 2 ? double(0.9998f) : double(0.999f);
            EXPECT_NEAR(double(k.m_smoothing[j]), std::pow(c, 44100.0 / fs), 1e-7) << j;
        }
        if (fs == 48000.0f) {
            EXPECT_NEAR(double(k.m_smoothing[0]), 0.9990812, 1e-7);
        }
    }
    auto m = this->prepared();
    auto& k = this->kind(*m);
    EXPECT_NEAR(double(k.m_thresholdLevel[0]), 0.0001 * std::pow(1000.0, 0.2), 1e-9);
    EXPECT_NEAR(double(k.m_thresholdLevel[0]), 0.000398, 1e-6);
    for (int j = 1; j < 4; ++j)
        EXPECT_NEAR(double(k.m_thresholdLevel[j]), 0.001194, 1e-6);
    this->bench.setFloat(*m, fx_noisegateIds::kThreshold[0], 10.0f);
    this->bench.setFloat(*m, fx_noisegateIds::kThreshold[3], 10.0f);
    EXPECT_NEAR(double(k.m_thresholdLevel[0]), 0.1, 1e-6);
    EXPECT_NEAR(double(k.m_thresholdLevel[3]), 0.3, 1e-6);
    // A NaN threshold word reads 0.5 after the next preparation.
    this->bench.setFloat(*m, fx_noisegateIds::kThreshold[1], kNaN);
    this->bench.prepare(*m);
    Image rec(176);
    rec.bytes = this->bench.record(*m);
    EXPECT_EQ(rec.floatAt(20), 0.5f);
}

TYPED_TEST(NoiseGate, TablesFollowTheCookbookCurves)
{
    const double fs = 44100;
    auto m = this->prepared();
    auto& k = this->kind(*m);
    // Stage 2 closed: the peaking cut of 16 x 0.999 dB at 750 Hz, Q 0.5.
    for (double f : {50.0, 300.0, 750.0, 2000.0, 8000.0})
        EXPECT_NEAR(20 * std::log10(magnitude(k.m_table[1][0], f, fs)),
                    20 * std::log10(peakingMagnitude(-16 * 0.999, 750, 0.5, f, fs)), 0.02)
            << f;
    EXPECT_NEAR(20 * std::log10(magnitude(k.m_table[1][0], 750, fs)), -16 * 0.999, 0.02);
    // Open: flat. Stage 4 at depth 0: flat in every position.
    EXPECT_NEAR(magnitude(k.m_table[1][999], 750, fs), 1.0, 1e-6);
    EXPECT_NEAR(magnitude(k.m_table[3][0], 3500, fs), 1.0, 1e-6);
    // Stage 1's low pass (Q 0.5: -6 dB at its corner) closes to 1 kHz at
    // range 10 and at range 8; range 0 leaves it open in every position.
    EXPECT_NEAR(magnitude(k.m_table[0][0], 1000, fs), 0.5, 0.01);
    this->bench.setFloat(*m, fx_noisegateIds::kRange, 8.0f);
    EXPECT_NEAR(magnitude(k.m_table[0][0], 1000, fs), 0.5, 0.01);
    this->bench.setFloat(*m, fx_noisegateIds::kRange, 0.0f);
    for (int e = 0; e < 5; ++e)
        EXPECT_EQ(k.m_table[0][0][e], k.m_table[0][999][e]);
}

TYPED_TEST(NoiseGate, SilenceClosesEveryGateAndLoudSignalsOpenThem)
{
    auto m = this->prepared();
    this->bench.render(*m, std::vector<double>(4410, 0.0), 256);
    for (int32_t id : fx_noisegateIds::kGateMeter) {
        bool answered = true;
        EXPECT_EQ(this->bench.getFloat(*m, id, &answered), 0.0f) << id;
        EXPECT_FALSE(answered);
    }
    // Broadband noise far above every threshold: all gates open, and the
    // chain is then transparent but for the open low pass near fs / 2.
    std::vector<double> noise(44100);
    uint32_t seed = 1;
    for (double& v : noise) {
        seed = seed * 1664525u + 1013904223u;
        v = 0.5 * (double(seed >> 8) / double(1 << 24) - 0.5);
    }
    this->bench.render(*m, noise, 256);
    for (int32_t id : fx_noisegateIds::kGateMeter)
        EXPECT_EQ(this->bench.getFloat(*m, id), 1.0f) << id;
}

// A tone from silence opens the closed gates within a few samples of their
// detectors; the reduction filters must follow without ringing above the
// tone. A table of tones and levels at the rate each engine runs for a
// 48 kHz host, each onset after silence that has closed every gate.
TYPED_TEST(NoiseGate, AnOnsetFromSilenceNeverRaisesThePeak)
{
    const double fs = TestFixture::Q == 1 ? 192000 : 48000;
    for (double hz : {100.0, 440.0, 1000.0, 3000.0, 8000.0})
        for (double level : {1.0, 0.25, 0.03}) {
            SCOPED_TRACE(testing::Message() << hz << " Hz at " << level);
            auto m = this->prepared(float(fs));
            this->bench.render(*m, std::vector<double>(size_t(fs / 10), 0.0), 256);
            std::vector<double> x(size_t(fs / 5));
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = level * std::sin(2 * M_PI * hz * double(i) / fs);
            const std::vector<double> y = this->bench.render(*m, x, 256);
            EXPECT_LE(peak(y), 1.005 * level);
            // and the gates did open: the second half has the tone's level
            // but for the open low pass's loss at 8 kHz in the float engine
            EXPECT_GT(peak(y, y.size() / 2), 0.85 * level);
        }
}

TYPED_TEST(NoiseGate, LearnOnSilence)
{
    auto m = this->prepared();
    this->bench.setFloat(*m, fx_noisegateIds::kRange, 3.0f);
    this->bench.render(*m, std::vector<double>(1000, 0.0), 256);
    EXPECT_TRUE(this->bench.setBool(*m, fx_noisegateIds::kLearn, true));
    const float knobs[4] = {0.25f, 0.25f, 0.25f, 0.5f};
    auto& k = this->kind(*m);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(this->bench.getFloat(*m, fx_noisegateIds::kThreshold[j]), knobs[j]) << j;
        const double floor = j == 0 ? 0.0001 : 0.0003;
        EXPECT_NEAR(double(k.m_thresholdLevel[j]), floor * std::pow(1000.0, knobs[j] / 10), 1e-9) << j;
    }
    EXPECT_EQ(this->bench.getFloat(*m, fx_noisegateIds::kRange), 10.0f);
    EXPECT_FALSE(this->bench.getBool(*m, fx_noisegateIds::kLearn));
    EXPECT_TRUE(this->bench.setBool(*m, fx_noisegateIds::kLearn, false));
    EXPECT_TRUE(this->bench.setFloat(*m, fx_noisegateIds::kIgnored, 1.0f));
}

TYPED_TEST(NoiseGate, AuditionLastsTwoSecondsInWholeBlocks)
{
    auto m = this->prepared();
    const std::vector<double> x = pluck(256, 44100, 0.5);
    this->bench.setFloat(*m, fx_noisegateIds::kFrequency, 1000.0f);
    int32_t auditioned = 0;
    while (this->bench.getBool(*m, fx_noisegateIds::kAuditioning)) {
        this->bench.render(*m, x, 256);
        auditioned += 256;
        ASSERT_LT(auditioned, 100000);
    }
    EXPECT_GE(auditioned, 88200);
    EXPECT_LT(auditioned, 88200 + 256);
    EXPECT_EQ(this->kind(*m).m_audition, -1);
    EXPECT_EQ(double(this->kind(*m).m_detector[0][3].m_frequency), 1000.0);
    // Preparing ends a running audition.
    this->bench.setFloat(*m, fx_noisegateIds::kFrequency, 2000.0f);
    this->bench.prepare(*m);
    EXPECT_FALSE(this->bench.getBool(*m, fx_noisegateIds::kAuditioning));
}

TYPED_TEST(NoiseGate, BlocksChannelsAndBadInput)
{
    const std::vector<double> x = pluck(9000, 44100, 0.3);
    const std::vector<double> reference =
        qvxPowerAmpBench::sameOutputForEveryBlockSize(this->bench, [&] { return this->prepared(); }, x);
    auto m = this->prepared();
    std::vector<double> a = x, b = x, c = x;
    double* ch[3] = {a.data(), b.data(), c.data()};
    m->processDoubleBuffers(ch, int32_t(x.size()), 3);
    EXPECT_EQ(a, reference);
    EXPECT_EQ(b, reference);
    EXPECT_EQ(c, x);

    qvxPowerAmpBench::expectFiniteWithBadKnobs(
        this->bench, [&] { return this->prepared(); },
        {{fx_noisegateIds::kRange, kNaN}, {fx_noisegateIds::kRange, -1e30f}, {fx_noisegateIds::kRange, 1e30f},
         {fx_noisegateIds::kDepth[0], kInf}, {fx_noisegateIds::kDepth[1], -1e30f}, {fx_noisegateIds::kDepth[2], 1e30f},
         {fx_noisegateIds::kThreshold[0], kNaN}, {fx_noisegateIds::kThreshold[1], 1e30f},
         {fx_noisegateIds::kThreshold[2], -1e30f}, {fx_noisegateIds::kFrequency, kNaN},
         {fx_noisegateIds::kFrequency, 0}, {fx_noisegateIds::kFrequency, 1e30f}},
        x);
    // NaN audio: the gates take their open position rather than an index
    // from NaN, the output stays finite, and a preparation starts afresh.
    auto nan = this->prepared();
    std::vector<double> bad = x;
    bad[100] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(allFinite(this->bench.render(*nan, bad, 256)));
    this->bench.prepare(*nan);
    EXPECT_EQ(this->bench.render(*nan, x, 256), reference);
}

TEST(NoiseGateEngines, AgreeAtOneRate)
{
    Bench<float, 0> floats;
    floats.setRate(48000);
    Bench<double, 1> doubles;
    doubles.setRate(12000);
    const std::vector<double> x = pluck(9600, 48000, 0.3);
    auto f = floats.create("fx_noisegate");
    floats.prepare(*f);
    auto d = doubles.create("fx_noisegate");
    doubles.prepare(*d);
    const std::vector<double> yf = floats.render(*f, x, 256), yd = doubles.render(*d, x, 256);
    double err = 0, ref = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        err += (yf[i] - yd[i]) * (yf[i] - yd[i]);
        ref += yd[i] * yd[i];
    }
    EXPECT_GT(ref, 0.0);
    EXPECT_LT(std::sqrt(err / ref), 1e-3);
}
